#include <cstdio>

#include "shell/shell.h"

namespace {

void append_escaped(unsigned char byte, std::string* out)
{
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", byte);
    *out += code;
}

}  // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f) {
            append_escaped(byte, &out);
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080 to U+009F: a terminal in UTF-8 takes these as controls too.
            append_escaped(byte, &out);
            append_escaped(next, &out);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
