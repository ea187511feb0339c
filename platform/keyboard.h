// Single keys, read without echo for the recompile question. The keys come
// from the terminal (the console on Windows), never from standard input, so
// redirected input and scripts never answer a question by accident.
#pragma once

struct KeyPress {
    enum class Kind {
        key,          // code holds the key (0 to 255)
        interrupted,  // the user pressed Ctrl-C where it reaches the program as a key
    };
    Kind kind = Kind::key;
    int code = 0;
};

class KeyReader {
public:
    virtual ~KeyReader() = default;
    // Discards every key already typed, and from now until read_key keeps
    // the terminal from echoing, so that a key typed while the question is
    // being shown neither answers it nor appears.
    virtual void discard_waiting_keys() = 0;
    // Waits for one keystroke. The rest of a key that sends several bytes is
    // discarded. With no terminal the answer is 'N'.
    virtual KeyPress read_key() = 0;
};

// The real terminal (the console on Windows).
class TerminalKeys final : public KeyReader {
public:
    TerminalKeys() = default;
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;
    ~TerminalKeys() override;
    void discard_waiting_keys() override;
    KeyPress read_key() override;
};
