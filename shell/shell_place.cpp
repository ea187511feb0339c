// Where the shell will be, as the moves of a run lead it: the same effect the
// command file's lines have on a command interpreter, applied to a drive map
// rather than to a process, so that nothing is ever run as shell code.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/limits.h"
#include "shell/shell.h"

namespace {

void say_path_not_found(std::string_view path)
{
    std::fprintf(stderr, "kaz-shell: the system cannot find the path specified: %s\n", controls_escaped(path).c_str());
}

}  // namespace

ShellPlace::ShellPlace(DriveMap start) : drives_(std::move(start))
{
    on_drive_ = drives_.started_on_a_drive();
    const StartingPoint& here = drives_.starting_point();
    if (!on_drive_) outside_ = here.logical.empty() ? here.physical : here.logical;
}

std::optional<Outcome> ShellPlace::make(std::span<const Move> moves)
{
    for (const Move& move : moves) {
        moved_ = true;
        if (!apply(move)) failed_ = true;
    }
    return std::nullopt;
}

bool ShellPlace::apply(const Move& move)
{
    switch (move.kind) {
    case Move::Kind::drive:
        return apply_drive(move.letter);
    case Move::Kind::directory:
        return apply_directory(move.path);
    case Move::Kind::up:
        return on_drive_ ? apply_up() : apply_up_outside();
    }
    return false;
}

bool ShellPlace::apply_drive(char letter)
{
    if (!select_drive(drives_, drive_number(letter))) {
        std::fprintf(stderr, "kaz-shell: drive %c is unavailable\n", upper_letter(letter));
        return false;
    }
    on_drive_ = true;
    return true;
}

// Only an absolute path: a relative one would be taken from the drive's
// current directory, which no directory move means.
bool ShellPlace::apply_directory(const std::string& path)
{
    if (path.empty() || path[0] != '\\' || !change_directory(drives_, drives_.current(), path)) {
        say_path_not_found(path);
        return false;
    }
    on_drive_ = true;
    return true;
}

// One level up on the current drive; its root stays where it is. A parent
// that has gone (the shell's directory and the one above it removed) is
// reported and the move skipped, as a command interpreter's CD fails there.
bool ShellPlace::apply_up()
{
    const int drive = drives_.current();
    const std::string& path = drives_.directory(drive);
    if (path.empty()) return true;
    const std::size_t last = path.rfind('\\');
    const std::string parent = last == 0 ? std::string("\\") : path.substr(0, last);
    if (change_directory(drives_, drive, parent)) return true;
    if (!fits_a_path(drives_.host_path(drive, parent))) {
        std::fprintf(stderr, "kaz-shell: cd ..: the directory above is a path longer than %zu bytes; skipped\n",
                     kaz_path_size - 1);
        return false;
    }
    say_path_not_found(parent);
    return false;
}

// One level up outside every drive: the host parent, which must exist.
bool ShellPlace::apply_up_outside()
{
    // Without a starting point there is nothing to go up from; its parent
    // is not "/".
    if (outside_.empty()) {
        std::fputs("kaz-shell: couldn't find the working directory to go up from\n", stderr);
        return false;
    }
    const std::size_t slash = outside_.find_last_of('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : outside_.substr(0, slash);
    if (!directory_can_be_entered(parent)) {
        say_path_not_found(parent);
        return false;
    }
    outside_ = parent;
    return true;
}

Destination ShellPlace::destination() const
{
    Destination where;
    where.failed = failed_;
    const int drive = drives_.current();
    where.directory = on_drive_ ? drives_.host_path(drive, drives_.directory(drive)) : outside_;
    // Where the shell started may have gone, and no move led anywhere else:
    // a directory that does not exist is never where to go. A move that
    // failed has already said why.
    if (where.directory.empty()) {
        if (!failed_) std::fputs("kaz-shell: the directory the lines lead to has no host path\n", stderr);
        where.failed = true;
    } else if (!directory_can_be_entered(where.directory)) {
        if (!failed_) {
            const std::string& path = drives_.directory(drive);
            say_path_not_found(on_drive_ ? (path.empty() ? std::string("\\") : path) : where.directory);
        }
        where.directory.clear();
        where.failed = true;
    }
    return where;
}
