#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "shell/shell.h"

namespace {

bool starts_with_folded(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper_letter(line[i]) != upper_letter(prefix[i])) return false;
    return true;
}

// Where the shell is: on a drive (whose current directory the map keeps),
// or, before any line moved it, outside every drive at a host path.
struct Place {
    DriveMap drives;
    bool on_drive = false;
    std::string outside;  // host path while not on a drive
};

bool apply_drive_line(char letter, Place& place)
{
    if (!select_drive(place.drives, drive_number(letter))) {
        std::fprintf(stderr, "kaz-shell: drive %c is unavailable\n", upper_letter(letter));
        return false;
    }
    place.on_drive = true;
    return true;
}

// The path of a directory line, from its plain or its quoted form.
std::string directory_of(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    std::string path;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        path += text[i];
        if (text[i] == '%' && text[i + 1] == '%') ++i;
    }
    return path;
}

void say_path_not_found(std::string_view path)
{
    std::fprintf(stderr, "kaz-shell: the system cannot find the path specified: %s\n", shown(path).c_str());
}

bool apply_directory_line(std::string_view text, Place& place)
{
    const std::string path = directory_of(text);
    if (path.empty() || path[0] != '\\' || !change_directory(place.drives, path)) {
        say_path_not_found(path);
        return false;
    }
    place.on_drive = true;
    return true;
}

// One level up outside every drive: the host parent, which must exist.
bool apply_up_outside(Place& place)
{
    // Without a starting point there is nothing to go up from; its parent
    // is not "/".
    if (place.outside.empty()) {
        std::fputs("kaz-shell: couldn't find the working directory to go up from\n", stderr);
        return false;
    }
    const std::size_t slash = place.outside.find_last_of('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : place.outside.substr(0, slash);
    if (!directory_can_be_entered(parent)) {
        say_path_not_found(parent);
        return false;
    }
    place.outside = parent;
    return true;
}

// One level up; a drive's root stays where it is. A parent that has gone
// (the shell's directory and the one above it removed) is reported and the
// line skipped, as a command interpreter's CD fails there.
bool apply_up_line(Place& place)
{
    if (!place.on_drive) return apply_up_outside(place);
    const int drive = place.drives.current();
    const std::string& path = place.drives.directory(drive);
    if (path.empty()) return true;
    const std::size_t last = path.rfind('\\');
    const std::string parent = last == 0 ? std::string("\\") : path.substr(0, last);
    if (change_directory(place.drives, parent)) return true;
    if (!fits_a_path(place.drives.host_path(drive, parent))) {
        std::fprintf(stderr, "kaz-shell: cd ..: the directory above is a path longer than %zu bytes; skipped\n",
                     kaz_path_size - 1);
        return false;
    }
    say_path_not_found(parent);
    return false;
}

// A line holding a NUL is refused: the path would be cut short at it.
bool apply_line(std::string_view line, Place& place)
{
    const bool plain = line.find('\0') == std::string_view::npos;
    if (plain && line.size() == 3 && line[0] == '@' && line[2] == ':' &&
        std::isalpha(static_cast<unsigned char>(line[1])))
        return apply_drive_line(line[1], place);
    if (plain && starts_with_folded(line, "@CD ") && line.size() > 4 && (line[4] == '\\' || line[4] == '"'))
        return apply_directory_line(line.substr(4), place);
    if (plain && line.size() == 5 && starts_with_folded(line, "cd ..")) return apply_up_line(place);
    if (line.empty()) return true;
    std::fprintf(stderr, "kaz-shell: '%s' is not a command kaz-shell runs; skipped\n", shown(line).c_str());
    return false;
}

// The current directory as a drive path, "\\" for the root.
std::string drive_form(const Place& place)
{
    const std::string& path = place.drives.directory(place.drives.current());
    return path.empty() ? std::string("\\") : path;
}

std::string where(const Place& place)
{
    if (!place.on_drive) return place.outside;
    const int drive = place.drives.current();
    return place.drives.host_path(drive, place.drives.directory(drive));
}

// The whole file: its lines may be as long as the program can write them.
std::optional<std::string> read_whole(const std::string& path)
{
    std::optional<File> file = File::open(path, File::Access::read);
    if (!file) return std::nullopt;
    std::string text;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        std::optional<std::size_t> got = file->read(chunk);
        if (!got) return std::nullopt;
        if (*got == 0) return text;
        text.append(chunk.data(), *got);
    }
}

}  // namespace

bool read_appended_lines(const std::string& command_file, std::vector<std::string>* lines)
{
    std::optional<std::string> text = read_whole(command_file);
    if (!text) return false;
    // The first line started the tool; the lines after it are the commands.
    std::size_t at = text->find('\n');
    while (at != std::string::npos && at + 1 < text->size()) {
        const std::size_t begin = at + 1;
        at = text->find('\n', begin);
        std::string_view line = std::string_view(*text).substr(begin, (at == std::string::npos ? text->size() : at) - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines->emplace_back(line);
    }
    return true;
}

Applied apply_lines(const std::vector<std::string>& lines, DriveMap drives)
{
    Applied applied;
    if (lines.empty()) return applied;
    applied.appended = true;
    Place place;
    place.drives = std::move(drives);
    place.on_drive = place.drives.started_on_a_drive();
    const StartingPoint& start = place.drives.starting_point();
    if (!place.on_drive) place.outside = start.logical.empty() ? start.physical : start.logical;
    for (const std::string& line : lines)
        if (!apply_line(line, place)) applied.failed = true;
    applied.directory = where(place);
    // Where the shell started may have gone, and no line led anywhere else:
    // a directory that does not exist is never where to go. A line that
    // failed has already said why.
    if (applied.directory.empty()) {
        if (!applied.failed) std::fputs("kaz-shell: the directory the lines lead to has no host path\n", stderr);
        applied.failed = true;
    } else if (!directory_can_be_entered(applied.directory)) {
        if (!applied.failed) say_path_not_found(place.on_drive ? drive_form(place) : applied.directory);
        applied.directory.clear();
        applied.failed = true;
    }
    return applied;
}

std::optional<DriveMap> drive_map_or_say_why()
{
    std::variant<DriveMap, std::string> drives = load_drive_map();
    if (auto* bad = std::get_if<std::string>(&drives)) {
        std::fprintf(stderr, "kaz-shell: invalid drive map entry '%s' in KAZ_DRIVES\n", shown(*bad).c_str());
        return std::nullopt;
    }
    return std::move(std::get<DriveMap>(drives));
}

int run_command_file(const char* command_file)
{
    std::optional<DriveMap> drives = drive_map_or_say_why();
    if (!drives) return 1;
    std::optional<std::string> path = absolute_host_path(command_file);
    std::vector<std::string> lines;
    if (!path || !read_appended_lines(*path, &lines)) {
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", shown(command_file).c_str());
        return 1;
    }
    const Applied applied = apply_lines(lines, std::move(*drives));
    if (applied.appended && !applied.directory.empty()) std::printf("%s\n", applied.directory.c_str());
    return applied.failed ? 1 : 0;
}
