// Fixtures for the tests that run the real binaries as processes on POSIX:
// optionally as an unprivileged user, under limits, on a pseudo-terminal,
// or from a shell, for what is the process's own. The in-process fixtures
// are in fixtures.h.
#pragma once
#include "fixtures.h"

std::string shell_output(const std::string& command);

// True when the tests run as root, where file permissions do not bind.
bool running_as_root();
// The sanitizers reserve far more address space than any limit a test sets.
#if defined(KAZ_SANITIZED)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizers cannot run under an address space limit"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif
#define SKIP_UNLESS_ROOT() \
    if (!running_as_root()) GTEST_SKIP() << "needs root: it runs the tool as another user"

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1;     // exit status, or -1 when a signal ended the process
    int signal = 0;
};

struct RunOptions {
    std::string cwd;              // working directory (default: the fixture's C root)
    bool as_nobody = false;       // run as uid/gid 65534, where permissions bind
    long file_size_limit = -1;    // RLIMIT_FSIZE in bytes, to make writes fail as on a full disk
    long stack_limit = -1;        // RLIMIT_STACK in bytes
    long open_files_limit = -1;   // RLIMIT_NOFILE
    long address_space_limit = -1;  // RLIMIT_AS in bytes, to make allocations fail
};

// Runs argv[0] = kaz with the given arguments and exactly the environment env.
ProcessResult run_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const RunOptions& options = {});
ProcessResult run_kaz(const DriveFixture& f, const std::vector<std::string>& args, const RunOptions& options = {});
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const RunOptions& options = {});

// Starts kaz without waiting; returns its process id.
int spawn_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& cwd);
// Waits for a process; returns the exit status or -signal.
int wait_for_exit(int pid);

// Starts a process with start() and sends it signal_number as soon as
// started() holds, then waits for it. A round whose process ended before the
// signal could land (a loaded machine, a fast walk) proves nothing and is run
// again, up to 20 times. Returns the exit status (or -signal) of the last round.
int signal_once_started(const std::function<int()>& start, const std::function<bool()>& started, int signal_number);

// A tree of count directories below root, several levels deep, with mixed
// names, made quickly for tests that need a walk that takes a while.
void make_wide_tree(const std::string& root, int count);

// What find lists below root, in the list's own form (CR LF, backslashes).
std::string find_as_list(const std::string& root);

// The fixture's environment for an interactive shell on a terminal: a
// temporary folder of its own (base/tmp, made by the test), the prompt "$ ",
// a dumb terminal.
std::map<std::string, std::string> interactive_env(const DriveFixture& f);

// A process on a pseudo-terminal of 24 lines of 80 columns: what it prints
// arrives on the master side.
struct PtyProcess {
    int master = -1;
    int slave = -1;  // kept open, so what the program leaves in the terminal's input can be seen
    int pid = -1;
    std::string seen;
    // Answers a program that asks the terminal where its cursor is (fzf does,
    // and waits for the answer), as a terminal would.
    bool answer_cursor_queries = false;
    // typed_ahead is in the terminal's input before the program starts.
    PtyProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& cwd, const std::string& program = KAZ_BINARY, const std::string& typed_ahead = "");
    ~PtyProcess();
    void send(const std::string& keys);
    // Reads until text has appeared (true) or the timeout passed (false).
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits for the end; returns the exit status or -signal.
    int finish(int timeout_ms = 5000);
    // Bytes typed but not read by anyone: what a shell would read next.
    int unread_input() const;

private:
    void answer_queries(std::size_t before);
};
