#include <cstring>

#include "driver/run_state.h"
#include "platform/fatal.h"
#include "search/search.h"

namespace {

void fold_text(char* text)
{
    for (; *text; ++text) *text = static_cast<char>(fold_case(static_cast<unsigned char>(*text)));
}

void split_segments(PreparedSearch* s)
{
    for (int i = 0; i < segment_count; ++i) {
        s->segments[i] = static_cast<char*>(checked_alloc(segment_size));
        s->segments[i][0] = '\0';
        s->segment_lengths[i] = 0;
    }
    int index = 0;
    int ended = 0;
    for (const char* c = s->working; *c; ++c) {
        bool full = s->segment_lengths[index] == static_cast<int>(segment_size) - 1;
        if (*c == '.' || full) {
            // A period or a character meeting a full segment ends it and is not
            // stored; the last segment takes everything after the fifteenth end.
            if (ended < segment_count - 1) {
                ++ended;
                ++index;
            }
            continue;
        }
        s->segments[index][s->segment_lengths[index]++] = *c;
        s->segments[index][s->segment_lengths[index]] = '\0';
    }
}

}  // namespace

void prepare_search(const char* text, PreparedSearch* s)
{
    s->working = static_cast<char*>(checked_alloc(kaz_path_size));
    std::strncpy(s->working, text, kaz_path_size - 1);
    s->working[kaz_path_size - 1] = '\0';
    s->wildcard = false;
    for (char* c = s->working; *c; ++c) {
        if (*c == '.') s->wildcard = true;
        if (*c == '/') *c = '\\';
    }
    s->n = static_cast<int>(std::strlen(s->working));
    run.anchor_flag = s->working[0] == '\\';
    if (run.anchor_flag) {
        std::memmove(s->working, s->working + 1, static_cast<std::size_t>(s->n));
        --s->n;
    }
    s->backslash = std::strchr(s->working, '\\') != nullptr;
    for (char*& segment : s->segments) segment = nullptr;
    if (s->wildcard) split_segments(s);
    // Matching folds both sides; the text is folded once here instead of per line.
    fold_text(s->working);
    if (s->wildcard)
        for (char* segment : s->segments) fold_text(segment);
}

void release_search(PreparedSearch* s)
{
    checked_free(&s->working);
    if (s->wildcard)
        for (char*& segment : s->segments) checked_free(&segment);
}
