// Single keys from the controlling terminal. This file is the one owner of
// the terminal mode: it saves the mode before changing it and restores it on
// every way out, a terminating signal included (see process.cpp).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "posix.h"

namespace {

// File-scope because the signal handler restores the mode through them:
int tty_fd = -1;                          // the terminal while the mode is held, else -1
struct termios saved_mode;                // the mode to restore
volatile sig_atomic_t mode_changed = 0;   // saved_mode is valid and not yet restored

// How long the rest of a key that sends several bytes may take to arrive.
constexpr int rest_of_key_ms = 30;
constexpr unsigned char ctrl_z = 0x1A;

// Puts the terminal into single-key, no-echo mode, saving the mode first.
// The suspend key is switched off as well: a question stopped in the
// middle would leave the shell's function waiting on nothing.
bool enter_key_mode()
{
    if (tty_fd >= 0) return true;  // already held since discard_waiting_keys
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0) return false;
    if (tcgetattr(tty_fd, &saved_mode) != 0) {
        close(tty_fd);
        tty_fd = -1;
        return false;
    }
    struct termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    mode_changed = 1;
    tcsetattr(tty_fd, TCSANOW, &raw);
    return true;
}

void leave_key_mode()
{
    restore_terminal();
    if (tty_fd >= 0) close(tty_fd);
    tty_fd = -1;
}

bool byte_arrives(int wait_ms)
{
    struct pollfd p = {tty_fd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, wait_ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & POLLIN);
}

// Bytes that belong to the key already read: the tail of an escape
// sequence, or the continuation bytes of a UTF-8 letter.
void discard_rest_of_key(unsigned char first)
{
    int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    const bool escape = first == 0x1B;
    unsigned char byte;
    while ((escape || continuation > 0) && byte_arrives(rest_of_key_ms)) {
        if (read(tty_fd, &byte, 1) != 1) break;
        if (!escape) --continuation;
    }
}

}  // namespace

void restore_terminal()
{
    if (mode_changed && tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_mode);
    mode_changed = 0;
}

TerminalKeys::~TerminalKeys() { leave_key_mode(); }

void TerminalKeys::discard_waiting_keys()
{
    // The mode stays on until read_key: a key typed while the question is
    // being shown must not be echoed either.
    if (enter_key_mode()) tcflush(tty_fd, TCIFLUSH);
}

KeyPress TerminalKeys::read_key()
{
    if (!enter_key_mode()) return {KeyPress::Kind::key, 'N'};
    unsigned char key = 0;
    for (;;) {
        ssize_t got = read(tty_fd, &key, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) {
            leave_key_mode();
            return {KeyPress::Kind::key, 'N'};
        }
        // With suspend switched off Ctrl-Z arrives as a key; it is no answer.
        if (key != ctrl_z) break;
    }
    discard_rest_of_key(key);
    leave_key_mode();
    return {KeyPress::Kind::key, key};
}
