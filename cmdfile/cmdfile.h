// The command file: the script that started the tool. It is cut back to its
// first line, which starts the tool, and the lines appended after it are run
// by the shell once the tool has ended.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/drives.h"
#include "session/moves.h"
#include "session/outcome.h"

// The command file that started the run, as an absolute host path.
struct CommandFile {
    std::string path;
};

// Cuts the command file back to its first line, which is kept byte for
// byte up to and with its line break (one is added when it has none). The
// line is never off the disk, not even by a crash or a full disk in the
// middle, and runs that share the file take turns at cutting and appending
// (each holds the file's lock while it rewrites it). When the file cannot be
// read or rewritten, is not a regular file, is empty, or its first line is
// too long, it is left as it was and the outcome that ends the run is
// returned.
[[nodiscard]] std::optional<Outcome> reset_command_file(const CommandFile& file);

// Appends text and a CR LF line break. A line is either complete on disk or
// not there at all; when it cannot be written the outcome that ends the run
// is returned.
[[nodiscard]] std::optional<Outcome> append_command(const CommandFile& file, std::string_view text);

// The line that takes the shell to path, a drive path of the drive, in the
// form and the code page of the interpreter that runs the command file
// (cmd.exe's form with its wildcards proved against the drive on Windows).
// When that code page cannot carry the path, the outcome that ends the run
// instead: no line is better than a CD to another directory.
std::variant<std::string, Outcome> directory_change(const DriveMap& drives, int drive, std::string_view path);

// The sink of the program's moves: each step's lines appended to the command
// file in their exact forms, for the interpreter to run once the tool has
// ended. drives is the run's own map, whose current drive is the one a
// directory line runs on unless the step's drive line names another.
class CommandFileLines final : public MoveSink {
public:
    CommandFileLines(CommandFile file, const DriveMap& drives) : file_(std::move(file)), drives_(drives) {}
    using MoveSink::make;
    // A step whose directory the interpreter cannot be given appends none of
    // its lines, not even the drive line before it.
    [[nodiscard]] std::optional<Outcome> make(std::span<const Move> moves) override;

private:
    CommandFile file_;
    const DriveMap& drives_;
};
