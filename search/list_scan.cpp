#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirlist/dirlist.h"
#include "driver/run_state.h"
#include "search/search.h"

namespace {

// Large enough that reading a big list costs few system calls.
constexpr std::size_t scan_buffer_size = 256 * 1024;

// Does the line hold the folded text at p?
bool equal_at(const char* line, int p, const char* folded, int n)
{
    const auto* l = reinterpret_cast<const unsigned char*>(line + p);
    const auto* t = reinterpret_cast<const unsigned char*>(folded);
    for (int i = 0; i < n; ++i)
        if (fold_case(l[i]) != t[i]) return false;
    return true;
}

// The first position from..to where the text occurs, or -1.
int find_from(const char* line, int from, int to, const char* folded, int n)
{
    for (int p = from; p <= to; ++p)
        if (equal_at(line, p, folded, n)) return p;
    return -1;
}

// Index of the first backslash after the leading one, or length when none.
int first_inner_backslash(const char* line, int length)
{
    if (length < 2) return length;
    const void* at = std::memchr(line + 1, '\\', static_cast<std::size_t>(length - 1));
    return at ? static_cast<int>(static_cast<const char*>(at) - line) : length;
}

TextStream* open_list(const char* list_name)
{
    TextStream* list = text_open(list_name, "rt");
    if (list) return list;
    compile_list(list_name[1] == ':' ? list_name[0] : 0);
    list = text_open(list_name, "rt");
    if (list) return list;
    char host[kaz_path_size];
    std::printf("KAZ: couldn't read directory list '%s'\n", make_host_path(list_name, host, sizeof host) ? host : list_name);
    std::exit(0);
}

// Skips what is left of a line that did not fit the line buffer.
void skip_rest_of_line(TextStream* list, char* line)
{
    std::size_t got;
    while ((got = text_read_line(list, line, kaz_path_size)) > 0 && line[got - 1] != '\n') {}
}

}  // namespace

bool plain_line_matches(const char* line, int length, const PreparedSearch& s)
{
    const int n = s.n;
    if (length < n) return false;
    // The match must reach past the line's last backslash, into its last name.
    const void* last = memrchr(line, '\\', static_cast<std::size_t>(length));
    const int last_backslash = last ? static_cast<int>(static_cast<const char*>(last) - line) : -1;
    int from = last_backslash - n + 1;
    if (from < 0) from = 0;
    int to = length - n;
    // Anchored: a match after position 0 must begin inside the top-level name.
    if (run.anchor_flag) {
        int inner = first_inner_backslash(line, length);
        if (inner - 1 < to) to = inner - 1;
    }
    return find_from(line, from, to, s.working, n) >= 0;
}

bool wildcard_line_matches(const char* line, int length, const PreparedSearch& s)
{
    int pos = 0;
    int start = 0;  // an empty first segment leaves the match starting at the line's beginning
    for (int k = 0; k < segment_count && s.segment_lengths[k] > 0; ++k) {
        const int m = s.segment_lengths[k];
        const int p = find_from(line, pos, length - m, s.segments[k], m);
        if (p < 0) return false;
        if (k == 0) start = p;
        pos = p + m;
    }
    return !run.anchor_flag || start == 0 || first_inner_backslash(line, length) > start;
}

void scan_list(const char* list_name, const PreparedSearch& s, char* line, char* result)
{
    result[0] = '\0';
    run.list_stream = open_list(list_name);
    text_set_buffer(run.list_stream, scan_buffer_size);
    std::size_t got;
    while ((got = text_read_line(run.list_stream, line, kaz_path_size)) > 0) {
        int length = static_cast<int>(got);
        if (line[length - 1] == '\n') {
            line[--length] = '\0';
        } else if (got == kaz_path_size - 1) {
            // Longer than any path: never chosen, and never chosen cut short.
            skip_rest_of_line(run.list_stream, line);
            continue;
        }
        // Otherwise this is a last line without a break; all of it is the path.
        if (length == 0) continue;
        if (s.wildcard) {
            if (wildcard_line_matches(line, length, s)) {
                std::memcpy(result, line, static_cast<std::size_t>(length) + 1);
                break;
            }
        } else if (plain_line_matches(line, length, s)) {
            std::memcpy(result, line, static_cast<std::size_t>(length) + 1);
        }
    }
    text_close(run.list_stream);
    run.list_stream = nullptr;
}
