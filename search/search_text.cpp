#include "search/search_text.h"

#include <algorithm>

#include "search/case_fold.h"

namespace {

void fold(std::string& text, Folding folding)
{
    if (folding == Folding::unicode) {
        std::string folded;
        fold_utf8(text, folded);
        text = std::move(folded);
        return;
    }
    for (char& c : text) c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
}

bool beyond_ascii(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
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

PreparedSearch prepare_search(std::string_view text, NameEncoding names)
{
    PreparedSearch s;
    if (names == NameEncoding::utf8 && beyond_ascii(text)) s.folding = Folding::unicode;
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
    // Matching folds both sides; the text is folded once here instead of per
    // line. The pieces are cut from the text as typed, so their limit counts
    // its bytes, before any folding changes their number.
    fold(s.text, s.folding);
    for (std::string& segment : s.segments) fold(segment, s.folding);
    return s;
}
