// Where the user's messages go, and the two helpers every message uses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class Console {
public:
    virtual ~Console() = default;
    // Writes text as it is: no line break is added.
    virtual void write(std::string_view text) = 0;
    // The width in columns of the terminal (on Windows, the console window)
    // the text goes to, where a line can be written over in place; 0 when it
    // goes anywhere else (a file, a pipe), where every byte written stays.
    virtual std::size_t terminal_columns() const { return 0; }
};

// Standard output, unbuffered, so every message is on the screen before the
// program waits for a key.
class StandardOutput final : public Console {
public:
    StandardOutput();
    void write(std::string_view text) override;
    std::size_t terminal_columns() const override;
};

// Standard error, for the messages of a run whose standard output carries
// something else.
class StandardError final : public Console {
public:
    void write(std::string_view text) override;
    std::size_t terminal_columns() const override;
};

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

// A name or path as a message may show it: control characters (below 0x20,
// 0x7F, and U+0080 to U+009F as UTF-8 writes them) as \xNN, so that a
// directory's name can never drive the terminal. Everything else is unchanged.
std::string controls_escaped(std::string_view text);
