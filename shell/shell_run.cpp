// kaz-shell run COMMAND_FILE: the text interpreter of the command file, for
// tests and for users who keep the lines the program kaz writes. Each line
// that stands for a move is made into that move and applied where the shell
// will be, as a jump applies the moves the tool makes.
#include <cctype>
#include <cstdio>
#include <optional>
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

// The move a line stands for, made at once; a line that is none is reported
// and skipped. A line holding a NUL is none: the path would be cut short at
// it.
void apply_line(std::string_view line, ShellPlace& place)
{
    const bool plain = line.find('\0') == std::string_view::npos;
    std::optional<Move> move;
    if (plain && line.size() == 3 && line[0] == '@' && line[2] == ':' &&
        std::isalpha(static_cast<unsigned char>(line[1])))
        move = Move::to_drive(line[1]);
    else if (plain && starts_with_folded(line, "@CD ") && line.size() > 4 && (line[4] == '\\' || line[4] == '"'))
        move = Move::to_directory(directory_of(line.substr(4)));
    else if (plain && line.size() == 5 && starts_with_folded(line, "cd .."))
        move = Move::up();
    if (move) {
        // A place reports a move it cannot make and goes on: it never ends the run.
        static_cast<void>(place.make(*move));
    } else if (!line.empty()) {
        std::fprintf(stderr, "kaz-shell: '%s' is not a command kaz-shell runs; skipped\n",
                     controls_escaped(line).c_str());
        place.note_failure();
    }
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

// The lines after the first of the command file, whole whatever their length,
// or false when the file cannot be opened.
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

}  // namespace

std::optional<DriveMap> drive_map_or_say_why()
{
    std::variant<DriveMap, std::string> drives = load_drive_map();
    if (auto* bad = std::get_if<std::string>(&drives)) {
        std::fprintf(stderr, "kaz-shell: invalid drive map entry '%s' in KAZ_DRIVES\n", controls_escaped(*bad).c_str());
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
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", controls_escaped(command_file).c_str());
        return 1;
    }
    if (lines.empty()) return 0;
    ShellPlace place(std::move(*drives));
    for (const std::string& line : lines) apply_line(line, place);
    const Destination where = place.destination();
    if (!where.directory.empty()) std::printf("%s\n", where.directory.c_str());
    return where.failed ? 1 : 0;
}
