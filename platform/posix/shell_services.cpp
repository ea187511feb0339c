// Starting the program from kaz-shell, and finding kaz-shell's own file.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/shell_services.h"

namespace {

std::optional<std::string> real_path(const std::string& path)
{
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return std::nullopt;
    return std::string(real);
}

}  // namespace

std::optional<std::string> own_program_path(const char* argv0)
{
    if (auto self = real_path("/proc/self/exe")) return self;
    // Without /proc: the name it was started by, found as the shell found it.
    if (std::strchr(argv0, '/')) return real_path(argv0);
    const char* path = std::getenv("PATH");
    const std::string directories = path ? path : "";
    std::size_t at = 0;
    while (at <= directories.size()) {
        std::size_t end = directories.find(':', at);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(at, end - at);
        candidate = (candidate.empty() ? std::string(".") : candidate) + "/" + argv0;
        if (is_executable(candidate)) return real_path(candidate);
        at = end + 1;
    }
    return std::nullopt;
}

bool is_executable(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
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
