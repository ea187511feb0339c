// A search text made ready for the scan: slashes become backslashes, a
// leading one becomes the root anchor, and periods make it a wildcard
// pattern of up to 16 pieces.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr int segment_count = 16;
inline constexpr std::size_t segment_size = 32;  // up to 31 bytes and a terminator

// The case folding of single-byte names: A to Z become a to z, nothing else changes.
constexpr unsigned char fold_case(unsigned char c)
{
    return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// How the names of a list are encoded, as the platform says.
enum class NameEncoding { single_byte, utf8 };

// How a search compares: A to Z only, or (UTF-8 names and a text with a byte
// above 127) the simple Unicode case folding of every letter. A text of
// ASCII alone keeps the first, so its results and its speed never change.
enum class Folding { ascii, unicode };

struct PreparedSearch {
    std::string text;          // the working copy: slashes made backslashes, the anchor removed, folded
    bool anchored = false;     // the text began with a slash or a backslash
    bool wildcard = false;     // the text held a period
    bool spans_names = false;  // the working copy holds a backslash, so a plain match may begin in an earlier name
    Folding folding = Folding::ascii;
    // A plain text chooses the latest line whose last name is the text
    // itself (as the matcher folds case) before the latest that it
    // matches; see last_name_is_text.
    bool prefer_exact = false;
    // Wildcard mode only: the pieces between periods, folded. An empty one
    // ends the pattern.
    std::array<std::string, segment_count> segments;
};

// Prepares a text as the user typed it (after any drive prefix). The text
// itself is not changed, so a retry can prepare it again.
PreparedSearch prepare_search(std::string_view text, NameEncoding names = NameEncoding::single_byte);
