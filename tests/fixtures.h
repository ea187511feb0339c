// Fixtures for the tests that run the logic in-process, on every system the
// programs are built for: temporary folders and drive trees, command files,
// the tool's logic run with a recording console and scripted keys. What
// needs POSIX processes, shells or terminals is in helpers.h.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "seams.h"

// A temporary folder in the system's own ($TMPDIR, or /tmp; TMP or TEMP on
// Windows), removed with everything in it at the end of the test. The tests that run the tool as an unprivileged user
// need TMPDIR to be a folder that user can enter.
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
// The host path of a path below root written with slashes, in the host's
// own separators ("" is root itself).
std::string host_path_of(const std::string& root, std::string_view relative);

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

// ---- In-process runs ------------------------------------------------------

// The drive map a run started in cwd would load, for the given KAZ_DRIVES
// text and home; the text of a malformed entry otherwise.
std::variant<DriveMap, std::string> drive_map_for(const std::string& map_text, const std::string& home,
                                                  const std::string& cwd, const std::string& pwd = "");

struct InProcessResult {
    std::string out;       // every message, the final one included
    int status = -1;
    bool failed = false;
    bool interrupted = false;
};

// Runs the tool's logic in this process, as "kaz COMMAND_FILE args..." would
// in cwd (default: drive C's root).
InProcessResult run_in_process(const DriveFixture& f, const std::vector<std::string>& args, const std::string& cwd = "",
                               ScriptedKeys* keys = nullptr);

