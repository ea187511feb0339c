#include "platform/locale.h"

#include <cstdlib>

bool names_are_utf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return locale_names_utf8(value);
    }
    return false;
}
