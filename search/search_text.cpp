#include "search/search_text.h"

namespace {

void fold(std::string& text)
{
    for (char& c : text) c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
}

// A period, or a character that finds its piece full, ends the piece and is
// not stored; once fifteen have ended, the last piece takes the rest,
// periods dropped, up to 31 characters.
void split_segments(PreparedSearch& s)
{
    int index = 0;
    int ended = 0;
    for (char c : s.text) {
        std::string& segment = s.segments[static_cast<std::size_t>(index)];
        if (c == '.' || segment.size() == segment_size - 1) {
            if (ended < segment_count - 1) {
                ++ended;
                ++index;
            }
            continue;
        }
        segment += c;
    }
}

}  // namespace

PreparedSearch prepare_search(std::string_view text)
{
    PreparedSearch s;
    s.text.assign(text);
    for (char& c : s.text) {
        if (c == '.') s.wildcard = true;
        if (c == '/') c = '\\';
    }
    // Only one character is the anchor: "//x" keeps a backslash in front.
    s.anchored = !s.text.empty() && s.text[0] == '\\';
    if (s.anchored) s.text.erase(0, 1);
    s.spans_names = s.text.find('\\') != std::string::npos;
    if (s.wildcard) split_segments(s);
    // Matching folds both sides; the text is folded once here instead of per line.
    fold(s.text);
    for (std::string& segment : s.segments) fold(segment);
    return s;
}
