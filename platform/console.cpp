// The helpers every message uses; StandardOutput is the backend's (text.cpp).
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

std::string formatted(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    va_list again;
    va_copy(again, values);
    const int length = std::vsnprintf(nullptr, 0, format, values);
    va_end(values);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

namespace {

void append_escaped(unsigned char byte, std::string& out)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

}  // namespace

std::string controls_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            append_escaped(byte, out);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // U+0080 to U+009F: a terminal in UTF-8 takes these as controls too.
            append_escaped(byte, out);
            append_escaped(next, out);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string shown_letter(char letter)
{
    const auto byte = static_cast<unsigned char>(letter);
    if (byte >= 0x20 && byte < 0x7F) return std::string(1, letter);
    std::string out;
    append_escaped(byte, out);
    return out;
}
