#include "platform/locale.h"

#include <cstdlib>
#include <string_view>

bool exact_names_preferred()
{
    const char* value = std::getenv("KAZ_PREFER_EXACT");
    return value && std::string_view(value) == "1";
}

bool names_are_utf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return locale_names_utf8(value);
    }
    return false;
}
