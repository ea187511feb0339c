// kaz-shell's own services on POSIX: its own file, the command file of a
// jump, the terminal, and the picker it starts.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <termios.h>

#include "platform_features.h"
#if KAZ_HAVE_PDEATHSIG
#include <sys/prctl.h>
#endif

#include "platform/internal.h"
#include "platform/shell_services.h"
#include "posix.h"

namespace {

std::optional<std::string> real_path(const std::string& path)
{
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) return std::nullopt;
    return std::string(real);
}

// Cuts the file to nothing: a shell that reads it then finds no directory to
// go to.
void cut(int fd) { static_cast<void>(ftruncate(fd, 0)); }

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

// The folders of PATH in order, an empty entry kept as it is.
std::vector<std::string> path_folders()
{
    const char* path = std::getenv("PATH");
    const std::string_view directories = path ? path : "";
    std::vector<std::string> folders;
    std::size_t at = 0;
    while (at <= directories.size()) {
        std::size_t end = directories.find(':', at);
        if (end == std::string_view::npos) end = directories.size();
        folders.emplace_back(directories.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

}  // namespace

std::optional<std::string> own_program_path(const char* argv0)
{
    if (auto self = real_path("/proc/self/exe")) return self;
    // Without /proc: the name it was started by, found as the shell found it.
    if (std::strchr(argv0, '/')) return real_path(argv0);
    for (const std::string& folder : path_folders()) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + argv0;
        if (access(candidate.c_str(), X_OK) == 0) return real_path(candidate);
    }
    return std::nullopt;
}

// A terminal is what has terminal attributes (isatty's own test). isatty
// itself is not named: xonsh takes a program that names isatty, tcgetattr and
// tcsetattr for one that needs the terminal, and its $() then loses such a
// program's output now and then, the init code of execx($(kaz-shell init
// xonsh)) included. (A static link would name it all the same, through
// the C library's symbol table: the build takes that name out.)
bool standard_output_is_terminal()
{
    struct termios mode;
    return tcgetattr(STDOUT_FILENO, &mode) == 0;
}

bool terminal_available()
{
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::optional<std::string> program_on_path(std::string_view name)
{
    for (const std::string& folder : path_folders()) {
        // An empty entry would be the working directory: never a place to
        // take a program from unasked.
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + std::string(name);
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool echo_requested()
{
    const char* value = std::getenv("KAZ_ECHO");
    return value && std::strcmp(value, "1") == 0;
}

bool standard_output_is_a_file()
{
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) != 0) return true;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return false;
    return !(S_ISCHR(info.st_mode) && standard_output_is_terminal());
}

namespace {

// What the picker's run changed; one picker runs at a time.
struct sigaction saved_interrupt, saved_quit, saved_pipe;

// A signal the caller chose to ignore (nohup, a background job) stays ignored.
void handle(int number, void (*handler)(int), struct sigaction* saved)
{
    sigaction(number, nullptr, saved);
    if (saved->sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

// The interrupt and quit keys reach the picker from the terminal; the same
// signal sent to this process alone is passed on to it, so that it ends as
// the key would have ended it and this process goes on from its answer.
void pass_on_to_picker(int number)
{
    if (const pid_t picker = tied_child(); picker > 0) kill(picker, number);
}

// A pipe whose ends no other program started from here inherits. Without
// pipe2 the flag is set just after: kaz-shell starts no other program
// meanwhile.
bool close_on_exec_pipe(int ends[2])
{
#if KAZ_HAVE_PIPE2
    return pipe2(ends, O_CLOEXEC) == 0;
#else
    if (pipe(ends) != 0) return false;
    if (fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0) return true;
    close(ends[0]), close(ends[1]);
    return false;
#endif
}

}  // namespace

std::optional<PickerProcess> PickerProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    int to_child[2], from_child[2];
    if (!close_on_exec_pipe(to_child)) return std::nullopt;
    if (!close_on_exec_pipe(from_child)) {
        close(to_child[0]), close(to_child[1]);
        return std::nullopt;
    }
    std::vector<std::string> strings = arguments;
    strings.insert(strings.begin(), program);
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Handlers fall back to their defaults across exec; nothing is ignored yet.
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
#if KAZ_HAVE_PDEATHSIG
        // Killed outright (SIGKILL), this process cannot end the picker
        // itself: the system does, as this process (the thread that starts
        // and waits for it) ends: Linux's parent-death signal. Where there
        // is none (macOS, the BSDs), a picker whose kaz-shell was killed
        // outright stays until it is left.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
#else
        static_cast<void>(parent);
#endif
        execv(argv[0], argv.data());
        _exit(127);  // never exit(): that would remove this process's temporary files
    }
    close(to_child[0]);
    close(from_child[1]);
    if (pid < 0) {
        close(to_child[1]), close(from_child[0]);
        return std::nullopt;
    }
    tie_child(pid);
    handle(SIGINT, pass_on_to_picker, &saved_interrupt);
    handle(SIGQUIT, pass_on_to_picker, &saved_quit);
    handle(SIGPIPE, SIG_IGN, &saved_pipe);
    PickerProcess picker;
    picker.pid_ = pid;
    picker.input_ = to_child[1];
    picker.output_ = from_child[0];
    return picker;
}

PickerProcess::PickerProcess(PickerProcess&& other) noexcept
    : pid_(other.pid_), input_(other.input_), output_(other.output_), feeding_(other.feeding_)
{
    other.pid_ = other.input_ = other.output_ = -1;
}

PickerProcess::~PickerProcess()
{
    if (pid_ < 0) return;
    std::string ignored;
    finish(&ignored);
}

bool PickerProcess::feed(std::string_view bytes)
{
    while (feeding_ && !bytes.empty()) {
        const ssize_t done = write(input_, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) feeding_ = false;  // EPIPE: it has stopped reading
        else bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return feeding_;
}

int PickerProcess::finish(std::string* answer)
{
    close(input_);
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        answer->append(chunk, static_cast<std::size_t>(got));
    }
    close(output_);
    // Untied once it has ended and before it is reaped: until then its
    // number is its own.
    siginfo_t ended;
    int waited;
    do waited = waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT);
    while (waited < 0 && errno == EINTR);
    untie_child();
    int status = 0;
    pid_t done;
    do done = waitpid(pid_, &status, 0);
    while (done < 0 && errno == EINTR);
    pid_ = input_ = output_ = -1;
    restore_signals();
    if (done < 0) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PickerProcess::restore_signals()
{
    sigaction(SIGINT, &saved_interrupt, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    sigaction(SIGPIPE, &saved_pipe, nullptr);
}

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
    register_temp_file(path_.c_str(), fd_);
}

JumpFile::~JumpFile()
{
    if (accepted() && !finished_) static_cast<void>(finish(""));  // emptied and removed, as far as it can be
}

bool JumpFile::make_private() { return fchmod(fd_, 0600) == 0; }

bool JumpFile::still_named_by_path() const
{
    struct stat named, opened;
    return lstat(path_.c_str(), &named) == 0 && fstat(fd_, &opened) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The contents go into the file as it was accepted, empty, with no cut
// before them: a file cut to nothing and then written is written out to the
// disk at its close by ext4 (its safeguard for files rewritten in place),
// which would cost a jump more than anything else it does, for a file that
// lives a moment; and even a cut to the length it has costs ext4 a tenth of
// a millisecond. Only this process has written the file since.
bool JumpFile::finish(std::string_view contents)
{
    const bool written = write_all_at_start(fd_, contents);
    if (!written) cut(fd_);  // never half a directory
    if (still_named_by_path()) unlink(path_.c_str());
    forget_temp_file(path_.c_str());
    close(fd_);
    finished_ = true;
    return written;
}
