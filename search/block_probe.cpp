#include "search/block_probe.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_search.h"
#include "search/case_fold.h"
#include "search/simd/kernels.h"

namespace {

// The byte of a folded text as the probe wants it: a letter passes in
// either case, anything else only as itself (A to Z folding changes letters only).
ProbeByte ascii_probe_byte(unsigned char folded)
{
    const bool letter = folded >= 'a' && folded <= 'z';
    return {folded, static_cast<unsigned char>(letter ? 0x20 : 0)};
}

// How often a folded byte turns up in the names of a list, roughly, in
// parts of a thousand: the letters of English words, digits, the usual
// separators. A probe for the two rarest bytes of a text stops at few
// places that are not a match.
unsigned commonness(unsigned char folded)
{
    static constexpr char letters[] = "etaoinsrldchumgpfwybvkjxqz";
    static constexpr unsigned letter_share[] = {95, 70, 65, 65, 62, 60, 58, 55, 40, 38, 34, 30, 28,
                                                27, 25, 24, 22, 15, 15, 14, 10, 8,  3,  3,  2,  2};
    static_assert(sizeof letters - 1 == sizeof letter_share / sizeof letter_share[0]);
    for (std::size_t i = 0; i + 1 < sizeof letters; ++i)
        if (static_cast<unsigned char>(letters[i]) == folded) return letter_share[i];
    if (folded >= '0' && folded <= '9') return folded <= '2' ? 25 : 12;
    if (folded == '\\') return 200;
    if (folded == ' ' || folded == '_' || folded == '-') return 20;
    return folded < 0x80 ? 5 : 3;
}

// The two bytes of the required texts (a plain text, or any piece of a
// wildcard: a matching line holds each) that a probe stops at least often:
// the pair whose bytes are rarest together, and of those the farthest apart.
struct AsciiPair {
    std::string_view text;
    std::size_t first = 0;
    std::size_t second = 0;
};

std::optional<AsciiPair> rarest_pair(const std::vector<std::string_view>& texts)
{
    std::optional<AsciiPair> best;
    unsigned long best_score = 0;
    for (std::string_view text : texts) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned long a = commonness(static_cast<unsigned char>(text[i]));
            for (std::size_t j = i; j < text.size(); ++j) {
                // A byte alone counts as a pair of itself with a common one.
                const unsigned long score = a * (j == i ? 100 : commonness(static_cast<unsigned char>(text[j])));
                const bool farther = best && score == best_score && j - i > best->second - best->first;
                if (!best || score < best_score || farther) {
                    best = AsciiPair{text, i, j};
                    best_score = score;
                }
            }
        }
    }
    return best;
}

ProbePair ascii_probe_pair(const AsciiPair& pair)
{
    return {ascii_probe_byte(static_cast<unsigned char>(pair.text[pair.first])),
            ascii_probe_byte(static_cast<unsigned char>(pair.text[pair.second])), pair.second - pair.first};
}

// What a matching line must hold: a plain text, or a wildcard text's pieces
// before its first empty one.
std::vector<std::string_view> required_texts(const PreparedSearch& search)
{
    if (!search.wildcard) return {search.text};
    std::vector<std::string_view> pieces;
    for (const std::string& piece : search.segments) {
        if (piece.empty()) break;
        pieces.push_back(piece);
    }
    return pieces;
}

// A byte that every form of a folded character holds in its UTF-8 form, at
// its first or its last byte, with how much it narrows a scan: a
// continuation byte is rarer than a lead byte, both are rarer than ASCII,
// and ASCII bytes are as rare as they are in names.
struct Slot {
    std::size_t offset = 0;     // in the run of characters it was found in
    std::size_t character = 0;  // where its character begins in the text
    ProbeByte byte;
    int rank = 0;
};

std::optional<ProbeByte> byte_shared_by(const std::vector<std::string>& forms, bool last)
{
    auto byte_of = [last](const std::string& form) {
        return static_cast<unsigned char>(last ? form.back() : form.front());
    };
    const unsigned char first = byte_of(forms.front());
    for (unsigned char mask : {0x00, 0x20}) {
        const auto value = static_cast<unsigned char>(first | mask);
        if (std::all_of(forms.begin(), forms.end(), [&](const std::string& form) {
                return static_cast<unsigned char>(byte_of(form) | mask) == value;
            }))
            return ProbeByte{value, mask};
    }
    return std::nullopt;
}

int rank_of(const ProbeByte& byte, bool last)
{
    if (byte.value < 0x80) return -static_cast<int>(commonness(byte.value));
    return (last ? 3 : 1) + (byte.mask == 0 ? 1 : 0);
}

// The characters of a folded text in runs whose byte offsets are the same in
// every form a name may hold: a run ends before a character whose forms
// differ in length (the Kelvin sign is three bytes, the k it folds to one)
// and at a byte that begins no character. The slots of each run, in order.
std::vector<std::vector<Slot>> runs_of_slots(std::string_view text)
{
    std::vector<std::vector<Slot>> runs(1);
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<DecodedChar> c = decode_utf8(text.substr(i));
        if (!c) {
            runs.emplace_back();
            run_start = ++i;
            continue;
        }
        std::vector<std::string> forms;
        for (char32_t form : forms_folding_to(c->code)) forms.push_back(encode_utf8(form));
        const bool fixed =
            std::all_of(forms.begin(), forms.end(), [&](const std::string& form) { return form.size() == c->length; });
        if (!fixed) {
            runs.emplace_back();  // the character stands alone: its first byte is still where it begins
            run_start = i;
        }
        for (bool last : {false, true}) {
            if (!fixed && last) continue;
            if (std::optional<ProbeByte> byte = byte_shared_by(forms, last)) {
                const std::size_t at = i + (last ? c->length - 1 : 0);
                runs.back().push_back({at - run_start, i, *byte, rank_of(*byte, last)});
            }
        }
        i += c->length;
        if (!fixed) {
            runs.emplace_back();
            run_start = i;
        }
    }
    return runs;
}

// The best slot of all, and beside it the best slot of another character of
// its run (the other byte of the same character would add little).
struct UnicodeProbe {
    Slot first;
    std::optional<Slot> second;
};

std::size_t apart(const Slot& a, const Slot& b)
{
    return a.offset > b.offset ? a.offset - b.offset : b.offset - a.offset;
}

std::optional<UnicodeProbe> unicode_probe(const PreparedSearch& search)
{
    std::vector<std::vector<Slot>> runs;
    for (std::string_view text : required_texts(search))
        for (std::vector<Slot>& run : runs_of_slots(text)) runs.push_back(std::move(run));
    const std::vector<Slot>* best_run = nullptr;
    const Slot* best = nullptr;
    for (const std::vector<Slot>& run : runs)
        for (const Slot& slot : run)
            if (!best || slot.rank > best->rank) best = &slot, best_run = &run;
    if (!best) return std::nullopt;
    UnicodeProbe probe{*best, std::nullopt};
    for (const Slot& slot : *best_run) {
        if (slot.character == best->character) continue;
        if (!probe.second || slot.rank > probe.second->rank ||
            (slot.rank == probe.second->rank && apart(slot, *best) > apart(*probe.second, *best)))
            probe.second = slot;
    }
    if (probe.second && probe.second->offset < probe.first.offset) std::swap(probe.first, *probe.second);
    return probe;
}

// ---- Lines of one name ------------------------------------------------------
//
// A plain text anchored in the top-level name and holding no backslash can
// only match a line of one name, "\NAME": the match must begin in the
// top-level name and reach into the last. A candidate counts only in such a
// line. The instruction sets that find such lines by their shape, whatever
// the text, then ask only those lines for the probe's bytes: the lines of
// one name are few on most drives (a compiled list holds one for each
// top-level directory), and the candidates may be many (a top-level name
// that every line of the list begins with). The portable loops go the other
// way, from each candidate to its line.

// Where the line of one name that holds the name around p begins (its
// backslash), or nullptr when that line holds more than one name, or none.
// from begins a line and end ends one.
const char* one_name_line_of(const char* from, const char* p, const char* end)
{
    const char* name = p;
    while (name > from && name[-1] != '\\' && name[-1] != '\n') --name;
    if (name == from || name[-1] != '\\') return nullptr;
    const char* line = name - 1;
    if (line != from && line[-1] != '\n') return nullptr;
    const char* after = p;
    while (after < end && *after != '\\' && *after != '\n') ++after;
    return after < end && *after == '\\' ? nullptr : line;
}

}  // namespace

BlockProbe BlockProbe::for_search(const PreparedSearch& search, ProbeInstructions instructions)
{
    BlockProbe probe;
    probe.kernels_ = probe_kernels(instructions);
    // Folding never makes or takes a backslash, so the lines of one name
    // are the same under either folding.
    probe.one_name_lines_ = search.anchored && !search.wildcard && !search.spans_names;
    if (search.folding == Folding::unicode) {
        const std::optional<UnicodeProbe> found = unicode_probe(search);
        if (!found) return probe;
        probe.every_line_ = false;
        probe.pair_.first = probe.pair_.second = found->first.byte;
        if (found->second) {
            probe.pair_.second = found->second->byte;
            probe.pair_.distance = found->second->offset - found->first.offset;
        }
        return probe;
    }
    const std::vector<std::string_view> texts = required_texts(search);
    const std::optional<AsciiPair> pair = rarest_pair(texts);
    if (!pair) return probe;
    probe.every_line_ = false;
    probe.pair_ = ascii_probe_pair(*pair);
    // Which piece of a wildcard is rarest in a list is the list's own
    // matter (a piece may be a word that most names hold): each piece's
    // rarest pair is kept for prefer_rarest_in to measure.
    if (texts.size() > 1) {
        for (std::string_view text : texts) {
            const ProbePair own = ascii_probe_pair(*rarest_pair({text}));
            if (std::ranges::find(probe.pairs_, own) == probe.pairs_.end()) probe.pairs_.push_back(own);
        }
    }
    return probe;
}

void BlockProbe::prefer_rarest_in(const char* from, const char* end)
{
    // Each pair's candidates are counted up to a few dozen, and the pair
    // with the fewest for the bytes it took to find them is kept.
    constexpr std::size_t most_counted = 48;
    std::size_t best_hits = 0;
    std::size_t best_span = 0;
    for (const ProbePair& pair : pairs_) {
        std::size_t hits = 0;
        const char* p = from;
        while (hits < most_counted) {
            const char* hit = first_passing(pair, p, end);
            p = hit ? hit + 1 : end;
            if (!hit) break;
            ++hits;
        }
        const auto span = static_cast<std::size_t>(p - from);
        if (best_span == 0 || hits * best_span < best_hits * span) {
            pair_ = pair;
            best_hits = hits;
            best_span = span;
        }
    }
}

const char* BlockProbe::find_first(const char* from, const char* end) const
{
    return one_name_lines_ ? first_one_name_line(from, end) : first_candidate(from, end);
}

const char* BlockProbe::find_last(const char* from, const char* end) const
{
    return one_name_lines_ ? last_one_name_line(from, end) : last_candidate(from, end);
}

const char* BlockProbe::first_candidate(const char* from, const char* end) const
{
    return first_passing(pair_, from, end);
}

// Each set goes as far as its windows reach; the portable loop takes the rest.
const char* BlockProbe::first_passing(const ProbePair& pair, const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(pair.distance)) return nullptr;
    const std::size_t starts = static_cast<std::size_t>(end - from) - pair.distance;
    std::size_t i = 0;
    for (const ProbeKernels* kernels : kernels_)
        if (const char* hit = kernels->first(from, starts, i, pair)) return hit;
    for (; i < starts; ++i)
        if (pair.passes_at(from + i)) return from + i;
    return nullptr;
}

const char* BlockProbe::last_candidate(const char* from, const char* end) const
{
    if (end - from <= static_cast<std::ptrdiff_t>(pair_.distance)) return nullptr;
    std::size_t starts = static_cast<std::size_t>(end - from) - pair_.distance;
    for (const ProbeKernels* kernels : kernels_)
        if (const char* hit = kernels->last(from, starts, pair_)) return hit;
    for (; starts > 0; --starts)
        if (pair_.passes_at(from + starts - 1)) return from + starts - 1;
    return nullptr;
}

const ProbeKernels* BlockProbe::line_kernels() const
{
    for (const ProbeKernels* kernels : kernels_)
        if (kernels->first_one_name_line) return kernels;
    return nullptr;
}

// Whether the name of the line of one name [line, line_end) holds a
// candidate: the probed bytes of a match lie inside it.
bool BlockProbe::holds_candidate(const char* line, const char* line_end) const
{
    return every_line_ || first_candidate(line + 1, line_end) != nullptr;
}

// The portable loops find the candidates first: every name where the text
// is empty, by its first byte (or by the separator after it, where it is
// empty).
const char* BlockProbe::first_one_name_line(const char* from, const char* end) const
{
    if (const ProbeKernels* kernels = line_kernels()) {
        for (const char* p = from; p < end;) {
            const char* line_end;
            const char* line = kernels->first_one_name_line(p, end, line_end);
            if (!line || holds_candidate(line, line_end)) return line;
            if (line_end == end) return nullptr;
            p = line_end + 1;
        }
        return nullptr;
    }
    const char* p = from;
    while (p <= end) {
        const char* hit;
        if (every_line_) {
            const void* backslash = p > from ? std::memchr(p - 1, '\\', static_cast<std::size_t>(end - p) + 1)
                                             : std::memchr(p, '\\', static_cast<std::size_t>(end - p));
            hit = backslash ? static_cast<const char*>(backslash) + 1 : nullptr;
        } else {
            hit = first_candidate(p, end);
        }
        if (!hit) return nullptr;
        if (const char* line = one_name_line_of(from, hit, end)) return line;
        p = hit + 1;
    }
    return nullptr;
}

const char* BlockProbe::last_one_name_line(const char* from, const char* end) const
{
    if (const ProbeKernels* kernels = line_kernels()) {
        for (const char* top = end; top > from;) {
            const char* line_end;
            const char* line = kernels->last_one_name_line(from, top, line_end);
            if (!line || holds_candidate(line, line_end)) return line;
            top = line;
        }
        return nullptr;
    }
    const char* top = end;  // candidates whose probed bytes lie before top
    for (;;) {
        const char* hit;
        if (every_line_) {
            const char* backslash =
                top > from ? find_last_char(from, static_cast<std::size_t>(top - from), '\\') : nullptr;
            hit = backslash ? backslash + 1 : nullptr;
        } else {
            hit = last_candidate(from, top);
        }
        if (!hit) return nullptr;
        if (const char* line = one_name_line_of(from, hit, end)) return line;
        top = every_line_ ? hit - 1 : hit + pair_.distance;
    }
}
