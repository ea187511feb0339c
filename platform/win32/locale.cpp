#include "platform/locale.h"

#include <windows.h>

bool exact_names_preferred()
{
    wchar_t value[3];
    const DWORD length = GetEnvironmentVariableW(L"KAZ_PREFER_EXACT", value, 3);
    return length == 1 && value[0] == L'1';
}

// The Windows program writes its lists in UTF-8 whatever the console's code
// page, so a search reads them so.
bool names_are_utf8() { return true; }
