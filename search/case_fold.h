// Simple Unicode case folding of UTF-8 text, for names beyond A to Z. Each
// valid character is replaced by its folding (one character for one, as the
// Unicode data defines it); a byte that does not begin a valid character
// stays as it is, so that a name in another encoding still matches itself.
// No accent is removed: "u" and "ú" stay apart.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folding of one code point (itself where the data gives none).
char32_t fold_code_point(char32_t c);

// Replaces out with text folded.
void fold_utf8(std::string_view text, std::string& out);

// The character that begins at text's first byte and its length in bytes, or
// nothing for a byte that begins no valid character (a stray continuation, an
// overlong form, a surrogate, beyond U+10FFFF, or a sequence cut short).
struct DecodedChar {
    char32_t code;
    std::size_t length;
};
std::optional<DecodedChar> decode_utf8(std::string_view text);

std::string encode_utf8(char32_t c);

// Every character that folds to the folded character c, c included: the
// forms a name may hold where a text holds c.
std::vector<char32_t> forms_folding_to(char32_t c);
