#include "helpers.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <unistd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>

std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    pclose(pipe);
    return out;
}

namespace {

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> env_strings(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// Reads both pipes to their end at once, so neither can fill up and stall the child.
void drain(int out_fd, int err_fd, std::string* out, std::string* err)
{
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {out, err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[65536];
            ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                into[i]->append(chunk, static_cast<std::size_t>(got));
            } else {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

[[noreturn]] void exec_program(const std::string& program, std::vector<std::string> argv,
                               const std::map<std::string, std::string>& env)
{
    std::vector<std::string> environment = env_strings(env);
    argv.insert(argv.begin(), program);
    execve(program.c_str(), c_strings(argv).data(), c_strings(environment).data());
    _exit(127);
}

[[noreturn]] void exec_kaz(std::vector<std::string> argv, const std::map<std::string, std::string>& env)
{
    exec_program(KAZ_BINARY, std::move(argv), env);
}

}  // namespace

ProcessResult run_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const RunOptions& options)
{
    return run_process(KAZ_BINARY, args, env, options);
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const RunOptions& options)
{
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: a question is answered as in a script
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        // Only the standard streams are handed on: a test of the open-file
        // limit counts on every other descriptor being the program's own.
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null})
            if (fd > 2) close(fd);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        // SIGXFSZ keeps its default action: the program must handle it itself.
        auto limit = [](int resource, long value) {
            if (value < 0) return;
            struct rlimit l = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            setrlimit(resource, &l);
        };
        limit(RLIMIT_FSIZE, options.file_size_limit);
        limit(RLIMIT_STACK, options.stack_limit);
        limit(RLIMIT_NOFILE, options.open_files_limit);
        limit(RLIMIT_AS, options.address_space_limit);
        if (options.as_nobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
        exec_program(program, args, env);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result;
    drain(out_pipe[0], err_pipe[0], &result.out, &result.err);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

ProcessResult run_kaz(const DriveFixture& f, const std::vector<std::string>& args, const RunOptions& options)
{
    RunOptions with_cwd = options;
    if (with_cwd.cwd.empty()) with_cwd.cwd = f.c;
    std::vector<std::string> all = args;
    all.insert(all.begin(), f.cmd);
    return run_kaz(all, f.env, with_cwd);
}

int spawn_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& cwd)
{
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        exec_kaz(args, env);
    }
    return pid;
}

int wait_for_exit(int pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int signal_once_started(const std::function<int()>& start, const std::function<bool()>& started, int signal_number)
{
    int status = 0;
    for (int round = 0; round < 20; ++round) {
        const int pid = start();
        bool ended = false;
        for (int waited = 0; !started() && !ended; waited += 200) {
            if (waited > 10000000) throw std::runtime_error("the process never reached the point to signal");
            siginfo_t info{};
            ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
            usleep(200);
        }
        kill(pid, signal_number);
        status = wait_for_exit(pid);
        if (status == -signal_number) break;
    }
    return status;
}

void make_wide_tree(const std::string& root, int count)
{
    std::vector<std::string> level = {root};
    std::vector<std::string> next;
    int made = 0;
    while (made < count) {
        for (const std::string& parent : level) {
            for (int i = 0; i < 12 && made < count; ++i, ++made) {
                std::string path = parent + "/" + (i % 2 ? "Dir" : "data_") + std::to_string(made);
                mkdir(path.c_str(), 0755);
                next.push_back(path);
            }
            if (made >= count) break;
        }
        level.swap(next);
        next.clear();
    }
}

std::string find_as_list(const std::string& root)
{
    std::string found = shell_output("find '" + root + "' -mindepth 1 -xdev -name '.*' -prune -o -type d -print");
    std::string list;
    std::size_t at = 0;
    while (at < found.size()) {
        std::size_t end = found.find('\n', at);
        std::string line = found.substr(at + root.size(), end - at - root.size());
        for (char& c : line) if (c == '/') c = '\\';
        list += line + "\r\n";
        at = end + 1;
    }
    return list;
}

PtyProcess::PtyProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       const std::string& cwd, const std::string& program, const std::string& typed_ahead)
{
    struct winsize size = {24, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // Keys typed before the program even starts wait in the terminal's input.
    send(typed_ahead);
    pid = fork();
    if (pid == 0) {
        close(master);
        if (login_tty(slave) != 0 || chdir(cwd.c_str()) != 0) _exit(126);
        exec_program(program, args, env);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

PtyProcess::~PtyProcess()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
}

int PtyProcess::unread_input() const
{
    int pending = 0;
    return ioctl(slave, FIONREAD, &pending) == 0 ? pending : -1;
}

void PtyProcess::send(const std::string& keys)
{
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {}
}

bool PtyProcess::wait_for(const std::string& text, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (seen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        struct pollfd p = {master, POLLIN, 0};
        char chunk[4096];
        ssize_t got = poll(&p, 1, 10) > 0 ? read(master, chunk, sizeof chunk) : 0;
        if (got > 0) {
            const std::size_t before = seen.size();
            seen.append(chunk, static_cast<std::size_t>(got));
            if (answer_cursor_queries) answer_queries(before);
        } else {
            usleep(2000);  // nothing yet, or the child side has closed
        }
    }
    return true;
}

void PtyProcess::answer_queries(std::size_t before)
{
    // Each query that ends in what has just arrived, split across two reads or not.
    static const std::string query = "\x1b[6n";
    const std::size_t from = before >= query.size() ? before - query.size() + 1 : 0;
    for (std::size_t at = seen.find(query, from); at != std::string::npos; at = seen.find(query, at + 1))
        send("\x1b[1;1R");
}

int PtyProcess::finish(int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        wait_for("\x01never\x01", 10);  // keep reading so the child never blocks on output
        if (waitpid(pid, &status, WNOHANG) == pid) {
            wait_for("\x01never\x01", 20);
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
    }
    return -1000;
}

bool running_as_root() { return geteuid() == 0; }

std::map<std::string, std::string> interactive_env(const DriveFixture& f)
{
    auto env = f.env;
    env["TMPDIR"] = f.base.path + "/tmp";
    env["PS1"] = "$ ";
    env["TERM"] = "dumb";
    return env;
}
