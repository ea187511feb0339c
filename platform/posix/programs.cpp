// Starting the tool from kaz-shell, and finding kaz-shell's own file.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/wait.h>

#include "platform/platform.h"

bool own_program_path(char* out, std::size_t size)
{
    char real[PATH_MAX];
    if (!realpath("/proc/self/exe", real)) return false;
    if (std::strlen(real) >= size) return false;
    std::strcpy(out, real);
    return true;
}

int run_and_wait(char* const argv[])
{
    struct sigaction ignore, old_int, old_quit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    int result = 127;
    if (child > 0) {
        pid_t done;
        do done = waitpid(child, &status, 0);
        while (done < 0 && errno == EINTR);
        if (done == child) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return result;
}
