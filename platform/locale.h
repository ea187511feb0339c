// What the environment says about how a search compares and ranks names:
// how they are encoded (a UTF-8 text can fold letters beyond A to Z; any
// other encoding is compared a byte at a time), and whether an exact name
// comes first.
#pragma once
#include <string_view>

// POSIX: whether the locale's character set, named by the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, is UTF-8. Windows: the
// program writes its lists in UTF-8, so always.
bool names_are_utf8();

// Whether KAZ_PREFER_EXACT is 1: a plain text then chooses a line whose
// last name is the text before the others.
bool exact_names_preferred();

// Whether a locale name ("de_DE.UTF-8", "C.utf8", "en_US.UTF-8@euro") names
// the UTF-8 character set.
bool locale_names_utf8(std::string_view locale);
