// The process's own start and end on POSIX: whatever way the run ends, the
// terminal is restored and no temporary file is left behind.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <sys/wait.h>

#include "platform/internal.h"
#include "platform/process.h"
#include "posix.h"

namespace {

// Every signal whose default action ends the process and that can come
// from outside (a user, a closed terminal or pipe, a limit, a timer).
constexpr int terminating_signals[] = {SIGINT,  SIGTERM,  SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                       SIGUSR2, SIGXCPU,  SIGVTALRM, SIGPROF, SIGABRT,
#if defined(SIGPOLL)
                                       SIGPOLL,
#endif
};

volatile sig_atomic_t tied = 0;

// Asked to end (and woken, should it be stopped), the child has some seconds
// to restore what it changed; then it is killed. Safe inside a signal handler.
void end_tied_child()
{
    const pid_t child = tied;
    if (child <= 0) return;
    tied = 0;
    kill(child, SIGTERM);
    kill(child, SIGCONT);
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int steps = 0; steps < 300; ++steps) {
        if (waitpid(child, nullptr, WNOHANG) != 0) return;
        nanosleep(&step, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

void clean_up_at_exit()
{
    end_tied_child();
    restore_terminal();
    remove_temp_files();
}

// Only async-signal-safe calls here; then the signal ends the process as it
// would have without the handler, so the parent sees the real cause.
void on_terminating_signal(int number)
{
    end_tied_child();
    restore_terminal();
    remove_temp_files();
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

ProgramArguments::ProgramArguments(int argc, char** argv) : pointers_(argv, argv + argc) {}

void tie_child(pid_t child) { tied = child; }

void untie_child() { tied = 0; }

pid_t tied_child() { return tied; }

void platform_start()
{
    std::atexit(clean_up_at_exit);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_terminating_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored. Each handler is set by the call that gives the one it
    // replaces, and an ignored signal is ignored again at once: meanwhile
    // the signals are held, so none reaches the handler, and one that came
    // is discarded as it is ignored again. A call a signal, not two.
    const sigset_t set = terminating_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &set, &before);
    for (int number : terminating_signals) {
        struct sigaction previous;
        if (sigaction(number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
            sigaction(number, &previous, nullptr);
    }
    // A file-size limit makes a write fail instead, which is reported as
    // the full disk it amounts to.
    signal(SIGXFSZ, SIG_IGN);
    sigprocmask(SIG_SETMASK, &before, nullptr);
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

void end_as_interrupted()
{
    clean_up_at_exit();
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    _exit(130);
}
