// kaz-shell's own services on POSIX: the command file of a jump, and whether
// a program can be started.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "shell/shell_platform.h"

namespace {

// The file a jump holds, for the signal handler: it must be removed even
// when the run is cut short, or the temporary folder fills with them.
const char* volatile held_path = nullptr;
volatile sig_atomic_t held_fd = -1;

constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[sizeof removing_signals / sizeof removing_signals[0]];

// Empties the file: a shell that reads it then finds no directory to go to.
bool cut(int fd) { return ftruncate(fd, 0) == 0; }

// Only async-signal-safe calls; then the signal ends the process as it
// would have without the handler, so the shell sees the real cause.
void on_removing_signal(int number)
{
    if (held_fd >= 0) {
        cut(held_fd);
        unlink(held_path);
    }
    signal(number, SIG_DFL);
    raise(number);
}

void hold_for_signals(const char* path, int fd)
{
    held_path = path;
    held_fd = fd;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_removing_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    for (std::size_t i = 0; i < sizeof removing_signals / sizeof removing_signals[0]; ++i) {
        sigaction(removing_signals[i], nullptr, &previous_actions[i]);
        // A signal the shell chose to ignore (a background job, nohup) stays ignored.
        if (previous_actions[i].sa_handler != SIG_IGN) sigaction(removing_signals[i], &action, nullptr);
    }
}

void release_from_signals()
{
    for (std::size_t i = 0; i < sizeof removing_signals / sizeof removing_signals[0]; ++i)
        sigaction(removing_signals[i], &previous_actions[i], nullptr);
    held_fd = -1;
    held_path = nullptr;
}

bool write_all_at_start(int fd, std::string_view bytes)
{
    off_t offset = 0;
    while (!bytes.empty()) {
        ssize_t done = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
        offset += done;
    }
    return true;
}

CommandFileRefusal check_named(const std::string& path, struct stat* named)
{
    if (lstat(path.c_str(), named) != 0) return CommandFileRefusal::cannot_open;
    if (S_ISLNK(named->st_mode)) return CommandFileRefusal::symbolic_link;
    // Checked before any open: opening a device can act on it.
    if (!S_ISREG(named->st_mode)) return CommandFileRefusal::not_regular;
    return CommandFileRefusal::none;
}

CommandFileRefusal check_opened(int fd, const struct stat& named)
{
    struct stat opened;
    if (fstat(fd, &opened) != 0) return CommandFileRefusal::cannot_open;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return CommandFileRefusal::not_regular;
    if (opened.st_uid != geteuid()) return CommandFileRefusal::not_owned;
    if (opened.st_nlink != 1) return CommandFileRefusal::has_links;
    if (opened.st_size != 0) return CommandFileRefusal::not_empty;
    return CommandFileRefusal::none;
}

}  // namespace

const char* refusal_text(CommandFileRefusal refusal)
{
    switch (refusal) {
    case CommandFileRefusal::none: return "accepted";
    case CommandFileRefusal::cannot_open: return "it cannot be opened";
    case CommandFileRefusal::symbolic_link: return "it is a symbolic link";
    case CommandFileRefusal::not_regular: return "it is not a regular file";
    case CommandFileRefusal::not_owned: return "it belongs to another user";
    case CommandFileRefusal::has_links: return "it has other names";
    case CommandFileRefusal::not_empty: return "it is not empty";
    }
    return "";
}

JumpFile::JumpFile(const std::string& path, CommandFileRefusal* refusal) : path_(path)
{
    struct stat named;
    *refusal = check_named(path, &named);
    if (*refusal != CommandFileRefusal::none) return;
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *refusal = errno == ELOOP ? CommandFileRefusal::symbolic_link : CommandFileRefusal::cannot_open;
        return;
    }
    *refusal = check_opened(fd, named);
    if (*refusal != CommandFileRefusal::none) {
        close(fd);
        return;
    }
    fd_ = fd;
    hold_for_signals(path_.c_str(), fd_);
}

JumpFile::~JumpFile()
{
    if (accepted() && !finished_) finish("");
}

bool JumpFile::start(std::string_view first_line)
{
    return fchmod(fd_, 0600) == 0 && write_all_at_start(fd_, first_line);
}

bool JumpFile::still_named_by_path() const
{
    struct stat named, opened;
    return lstat(path_.c_str(), &named) == 0 && fstat(fd_, &opened) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool JumpFile::finish(std::string_view contents)
{
    bool written = cut(fd_) && write_all_at_start(fd_, contents);
    if (!written) cut(fd_);  // never half a directory
    if (still_named_by_path()) unlink(path_.c_str());
    close(fd_);
    release_from_signals();
    finished_ = true;
    return written;
}

bool can_start(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}
