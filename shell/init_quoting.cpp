// The texts of kaz-shell init as words of each shell: whatever bytes a path
// or a message holds, the shell reads back exactly those bytes as one word.
#include <string>
#include <string_view>

#include "shell/init.h"

namespace {

std::string hex_escape(unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

// The text between open and close: a backslash before the quote and before
// a backslash, a \x escape for every byte that is not printable ASCII
// unless a line break may stand as itself.
std::string escaped(std::string_view text, std::string_view open, char quote, std::string_view close,
                    bool line_break_as_itself)
{
    std::string out(open);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == quote || c == '\\') (out += '\\') += c;
        else if (c == '\n' && line_break_as_itself) out += c;
        else if (byte < 0x20 || byte >= 0x7F) out += hex_escape(byte);
        else out += c;
    }
    return out += close;
}

}  // namespace

std::string sh_quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string fish_quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string elvish_quoted(std::string_view text) { return escaped(text, "\"", '"', "\"", true); }

std::string python_text(std::string_view text)
{
    return escaped(text, "__import__('os').fsdecode(b'", '\'', "')", false);
}

std::string csh_quoted(std::string_view text)
{
    if (text.find('\n') != std::string_view::npos) return {};
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else if (c == '!') out += "\\!";
        else out += c;
    }
    return out + "'";
}
