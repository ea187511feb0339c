// What kaz-shell needs beyond the program's own services. kaz-shell exists
// on POSIX hosts only, so these have a POSIX backend alone.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The absolute path of the running program's own file; argv0 is the name it
// was started by, for systems that cannot tell otherwise.
std::optional<std::string> own_program_path(const char* argv0);

// Why a file was not accepted as the command file of a jump.
enum class CommandFileRefusal {
    none,
    cannot_open,    // missing, or cannot be opened for reading and writing
    symbolic_link,  // a link is never followed: it could lead to any file of the user's
    not_regular,    // a FIFO, a device, a directory
    not_owned,      // another user's file in a shared folder
    has_links,      // another name reaches the same file
    not_empty,      // not the file the shell function has just created
};

// The reason in words, for a message.
const char* refusal_text(CommandFileRefusal refusal);

// The empty file a shell function has just created for one jump. Once
// accepted, it is private and this process removes it on every way out:
// finish(), the destructor, and any end of the process (a signal, fatal),
// emptying it first so that the shell reading it finds no directory.
class JumpFile {
public:
    // Opens path (an absolute host path) without following a symbolic link,
    // and without waiting on a FIFO, and accepts it only as described above.
    // A refused file is left exactly as it was.
    JumpFile(const std::string& path, CommandFileRefusal* refusal);
    ~JumpFile();
    JumpFile(const JumpFile&) = delete;
    JumpFile& operator=(const JumpFile&) = delete;

    bool accepted() const { return fd_ >= 0; }

    // Makes the file private and writes its first line.
    bool start(std::string_view first_line);

    // True while path still names this very file (nothing has put another
    // file under its name while the tool ran).
    bool still_named_by_path() const;

    // Leaves only contents in the file, for the shell that holds it open,
    // and removes it. False when the contents could not be written.
    bool finish(std::string_view contents);

private:
    int fd_ = -1;
    std::string path_;
    bool finished_ = false;
};
