// Fixtures for the tests: temporary drive trees, command files, and the real
// binary run as a process (optionally as an unprivileged user, or on a
// pseudo-terminal).
#pragma once
#include <map>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

void make_dirs(const std::string& root, const std::vector<std::string>& relative_paths);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
std::vector<std::string> list_names(const std::string& directory);
std::string shell_output(const std::string& command);

// Two drives under one temporary folder: C at base/c, D at base/d, a home
// at base/home and a command file at base/cmd.cmd holding first_line.
struct DriveFixture {
    TempDir base;
    std::string c, d, home, cmd;
    std::map<std::string, std::string> env;
    DriveFixture();
    std::string cmd_bytes() const { return read_file(cmd); }
    // The bytes of the command file after its first line.
    std::string appended() const;
};

extern const char* const first_line;

struct RunResult {
    std::string out;
    std::string err;
    int status = -1;     // exit status, or -1 when a signal ended the process
    int signal = 0;
};

struct RunOptions {
    std::string cwd;              // working directory (default: the fixture's C root)
    bool as_nobody = false;       // run as uid/gid 65534, where permissions bind
    long file_size_limit = -1;    // RLIMIT_FSIZE in bytes, to make writes fail as on a full disk
};

// Runs argv[0] = kaz with the given arguments and exactly the environment env.
RunResult run_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                  const RunOptions& options = {});
RunResult run_kaz(const DriveFixture& f, const std::vector<std::string>& args, const RunOptions& options = {});
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const RunOptions& options = {});

// Starts kaz without waiting; returns its process id.
int spawn_kaz(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
              const std::string& cwd);
// Waits for a process; returns the exit status or -signal.
int wait_for_exit(int pid);

// A tree of count directories below root, several levels deep, with mixed
// names, made quickly for tests that need a walk that takes a while.
void make_wide_tree(const std::string& root, int count);

// What find lists below root, in the list's own form (CR LF, backslashes).
std::string find_as_list(const std::string& root);

// A process on a pseudo-terminal: what it prints arrives on the master side.
struct PtyProcess {
    int master = -1;
    int pid = -1;
    std::string seen;
    // typed_ahead is in the terminal's input before the program starts.
    PtyProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const std::string& cwd, const std::string& program = KAZ_BINARY, const std::string& typed_ahead = "");
    ~PtyProcess();
    void send(const std::string& keys);
    // Reads until text has appeared (true) or the timeout passed (false).
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits for the end; returns the exit status or -signal.
    int finish(int timeout_ms = 5000);
};
