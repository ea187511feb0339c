#include "search/case_fold.h"

#include <algorithm>
#include <iterator>

#include "search/search_text.h"

namespace {

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair foldings[] = {
#include "search/case_fold_table.inc"
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t fold_code_point(char32_t c)
{
    if (c < 0x80) return fold_case(static_cast<unsigned char>(c));
    const FoldPair* at = std::lower_bound(std::begin(foldings), std::end(foldings), c,
                                          [](const FoldPair& f, char32_t code) { return f.from < code; });
    return at != std::end(foldings) && at->from == c ? at->to : c;
}

std::optional<DecodedChar> decode_utf8(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return DecodedChar{lead, 1};
    std::size_t length;
    char32_t code;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!is_continuation(byte)) return std::nullopt;
        code = code << 6 | (byte & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return DecodedChar{code, length};
}

std::string encode_utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void fold_utf8(std::string_view text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += static_cast<char>(fold_case(byte));
            ++i;
            continue;
        }
        const std::optional<DecodedChar> c = decode_utf8(text.substr(i));
        if (!c) {
            out += text[i++];
            continue;
        }
        const char32_t folded = fold_code_point(c->code);
        if (folded == c->code) {
            out.append(text.substr(i, c->length));
        } else {
            out += encode_utf8(folded);
        }
        i += c->length;
    }
}

std::vector<char32_t> forms_folding_to(char32_t c)
{
    std::vector<char32_t> forms{c};
    for (const FoldPair& f : foldings)
        if (f.to == c) forms.push_back(f.from);
    return forms;
}
