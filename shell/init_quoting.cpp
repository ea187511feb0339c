// The texts of kaz-shell init as words of each shell: whatever bytes a path
// or a message holds, the shell reads back exactly those bytes as one word
// (in nushell, whatever UTF-8 text).
#include <optional>
#include <string>
#include <string_view>

#include "search/case_fold.h"
#include "shell/init.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

std::string hex_escape(unsigned char byte)
{
    return std::string("\\x") + hex_digits[byte >> 4] + hex_digits[byte & 15];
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

std::string nushell_quoted(std::string_view text)
{
    std::string out = "\"";
    while (!text.empty()) {
        const std::optional<DecodedChar> c = decode_utf8(text);
        if (!c) return {};
        if (c->code == '"' || c->code == '\\') {
            (out += '\\') += static_cast<char>(c->code);
        } else if (c->code == '\n') {
            out += "\\n";
        } else if (c->code < 0x20 || c->code == 0x7F) {
            ((out += "\\u{") += hex_digits[c->code >> 4]) += hex_digits[c->code & 15];
            out += '}';
        } else {
            out += text.substr(0, c->length);
        }
        text.remove_prefix(c->length);
    }
    return out += '"';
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
