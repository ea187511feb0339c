// Starting the tool from kaz-shell, and finding kaz-shell's own file.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <sys/wait.h>

#include "platform/platform.h"

namespace {

bool copy_if_fits(const std::string& path, char* out, std::size_t size)
{
    if (path.size() >= size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool own_program_path(const char* argv0, char* out, std::size_t size)
{
    char real[PATH_MAX];
    if (realpath("/proc/self/exe", real)) return copy_if_fits(real, out, size);
    // Without /proc: the name it was started by, found as the shell found it.
    if (std::strchr(argv0, '/')) return realpath(argv0, real) && copy_if_fits(real, out, size);
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    std::size_t at = 0;
    while (at <= directories.size()) {
        std::size_t end = directories.find(':', at);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(at, end - at);
        candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + argv0;
        if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), real)) return copy_if_fits(real, out, size);
        at = end + 1;
    }
    return false;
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
