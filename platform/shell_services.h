// What kaz-shell needs beyond the program's own services. kaz-shell exists
// on POSIX hosts only, so these have a POSIX backend alone.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The absolute path of the running program's own file; argv0 is the name it
// was started by, for systems that cannot tell otherwise.
std::optional<std::string> own_program_path(const char* argv0);

// True when standard output is a terminal (what is written there is for a
// person to read, not for a program).
bool standard_output_is_terminal();

// True when the process has a terminal to show a menu on and read keys from.
bool terminal_available();

// The absolute path of an executable file name in one of PATH's folders.
std::optional<std::string> program_on_path(std::string_view name);

// True when standard output is a file or a device that is no terminal
// (/dev/null): what is written there reaches no program reading it now, as
// a command substitution's pipe does.
bool standard_output_is_a_file();

// A program that offers lines to the user and prints the one picked (fzf):
// it reads the lines from a pipe, draws on the terminal itself and writes
// its answer to another pipe. While it runs, this process leaves the
// interrupt and quit keys to it (and passes those signals on to it when they
// are sent to this process alone) and keeps going when it stops reading. It
// never outlives this process: whatever else ends this process ends it first
// and waits for it, and SIGKILL ends it too, as this process goes.
class PickerProcess {
public:
    static std::optional<PickerProcess> start(const std::string& program, const std::vector<std::string>& arguments);
    PickerProcess(PickerProcess&& other) noexcept;
    PickerProcess& operator=(PickerProcess&&) = delete;
    PickerProcess(const PickerProcess&) = delete;
    PickerProcess& operator=(const PickerProcess&) = delete;
    ~PickerProcess();

    // Writes to its input; false once it no longer reads (it has ended).
    [[nodiscard]] bool feed(std::string_view bytes);
    // Ends its input, reads its answer and waits for it. Returns its exit
    // status, or 128 + the signal that ended it.
    int finish(std::string* answer);

private:
    PickerProcess() = default;
    void restore_signals();
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool feeding_ = true;
};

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

    // Makes the file private. It stays empty until finish(): unlike the
    // program's command file, it holds no line that started anything, and
    // nothing reads it before the function does.
    [[nodiscard]] bool make_private();

    // Leaves only contents in the file, for the shell that holds it open,
    // and removes it. False when the contents could not be written.
    [[nodiscard]] bool finish(std::string_view contents);

private:
    // True while path still names this very file (nothing has put another
    // file under its name while the tool ran): only then is it removed.
    bool still_named_by_path() const;

    int fd_ = -1;
    std::string path_;
    bool finished_ = false;
};
