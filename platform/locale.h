// How the user's names are encoded, as far as a search needs to know: a
// UTF-8 text can fold letters beyond A to Z; any other encoding is compared
// a byte at a time.
#pragma once
#include <string_view>

// POSIX: whether the locale's character set, named by the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, is UTF-8. Windows: the
// program writes its lists in UTF-8, so always.
bool names_are_utf8();

// Whether a locale name ("de_DE.UTF-8", "C.utf8", "en_US.UTF-8@euro") names
// the UTF-8 character set.
bool locale_names_utf8(std::string_view locale);
