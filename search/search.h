// Search: preparing a search text, scanning a directory list for the line it
// names, and turning that line into the commands that move the shell.
#pragma once
#include <cstddef>

constexpr int segment_count = 16;

// The one case folding of the program: A to Z become a to z, nothing else changes.
constexpr unsigned char fold_case(unsigned char c)
{
    return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
constexpr std::size_t segment_size = 32;  // up to 31 characters and a terminator

// A search text made ready for the scan. Its buffers come from
// checked_alloc and go back through release_search.
struct PreparedSearch {
    char* working;                // the text with slashes made backslashes, the anchor removed, folded
    int n;                        // length of working
    bool wildcard;                // the text held a period
    bool backslash;               // the working copy holds a backslash (it may then span names)
    char* segments[segment_count];       // wildcard mode only: the pieces between periods
    int segment_lengths[segment_count];
};

// Prepares text (shorter than kaz_path_size; it is not changed) and sets
// the run's anchor_flag.
void prepare_search(const char* text, PreparedSearch* search);
void release_search(PreparedSearch* search);

// True when one list line (without its line break) is accepted by the
// prepared search under the run's anchor_flag.
bool plain_line_matches(const char* line, int length, const PreparedSearch& search);
bool wildcard_line_matches(const char* line, int length, const PreparedSearch& search);

// Scans the list (compiling it first when it is missing) and leaves the
// chosen line in result (kaz_path_size bytes), or result empty when nothing
// matched. line is the reused line buffer, of kaz_path_size bytes.
void scan_list(const char* list_name, const PreparedSearch& search, char* line, char* result);

// Searches the list for text; on a hit, proves the directory by entering it
// and appends the commands. Returns 1 when found, 0 when nothing matched.
int search_list(const char* list_name, const char* text);

// True for the drive-prefixed form: any argument whose second character is a
// period ("d.games", "d.") names a drive by its first character.
bool is_drive_prefixed(const char* argument);

// The search handler of an argument: "d.text" searches drive D's list.
// Returns 1 when the shell will be moved, else what not-found recovery gives.
int search_argument(const char* argument);
