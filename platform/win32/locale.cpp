#include "platform/locale.h"

// The Windows program writes its lists in UTF-8 whatever the console's code
// page, so a search reads them so.
bool names_are_utf8() { return true; }
