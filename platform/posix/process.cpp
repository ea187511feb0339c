// The process's own start and end on POSIX: whatever way the run ends, the
// terminal is restored and no temporary file is left behind.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/platform.h"
#include "posix_internal.h"

namespace {

constexpr int temp_slots = 2;
char temp_paths[temp_slots][kaz_path_size];
volatile sig_atomic_t temp_in_use[temp_slots];

constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_temp_files()
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i]) {
            unlink(temp_paths[i]);
            temp_in_use[i] = 0;
        }
}

void clean_up_at_exit()
{
    restore_terminal();
    remove_temp_files();
}

// Only async-signal-safe calls here; then the signal ends the process as it
// would have without the handler, so the parent sees the real cause.
void on_terminating_signal(int number)
{
    restore_terminal();
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i]) unlink(temp_paths[i]);
    signal(number, SIG_DFL);
    raise(number);
}

sigset_t terminating_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : terminating_signals) sigaddset(&set, number);
    return set;
}

}  // namespace

void platform_start()
{
    std::atexit(clean_up_at_exit);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_terminating_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    for (int number : terminating_signals) {
        struct sigaction previous;
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

void register_temp_file(const char* host_path)
{
    for (int i = 0; i < temp_slots; ++i)
        if (!temp_in_use[i]) {
            std::strncpy(temp_paths[i], host_path, kaz_path_size - 1);
            temp_paths[i][kaz_path_size - 1] = '\0';
            temp_in_use[i] = 1;
            return;
        }
}

void forget_temp_file(const char* host_path)
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i] && std::strcmp(temp_paths[i], host_path) == 0) temp_in_use[i] = 0;
}

SignalHold::SignalHold()
{
    sigset_t set = terminating_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalHold::~SignalHold()
{
    sigset_t set = terminating_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

const char* find_last_char(const char* text, std::size_t size, char c)
{
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(text, c, size));
#else
    for (std::size_t i = size; i > 0; --i)
        if (text[i - 1] == c) return text + i - 1;
    return nullptr;
#endif
}
