#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace {

bool starts_with_folded(const char* line, const char* prefix)
{
    for (; *prefix; ++line, ++prefix)
        if (upper_letter(*line) != upper_letter(*prefix)) return false;
    return true;
}

// Where the shell is: on a drive (whose current directory the platform
// keeps), or, before any line moved it, outside every drive at a host path.
struct Place {
    bool on_drive;
    std::string outside;  // host path while not on a drive
};

bool apply_drive_line(char letter, Place* place)
{
    const int number = drive_number(letter);
    set_current_drive(number);
    if (get_current_drive() != number) {
        std::fprintf(stderr, "kaz-shell: drive %c is unavailable\n", upper_letter(letter));
        return false;
    }
    place->on_drive = true;
    return true;
}

// The path of a directory line, from its plain or its quoted form.
std::string directory_of(std::string_view text)
{
    const std::size_t length = text.size();
    if (length < 2 || text[0] != '"' || text[length - 1] != '"') return std::string(text);
    std::string path;
    for (std::size_t i = 1; i + 1 < length; ++i) {
        path += text[i];
        if (text[i] == '%' && text[i + 1] == '%') ++i;
    }
    return path;
}

bool apply_directory_line(std::string_view text, Place* place)
{
    const std::string path = directory_of(text);
    if (path[0] != '\\' || !change_directory(path.c_str())) {
        std::fprintf(stderr, "kaz-shell: the system cannot find the path specified: %s\n", printable(path).c_str());
        return false;
    }
    place->on_drive = true;
    return true;
}

// One level up; a drive's root stays where it is.
void apply_up_line(Place* place)
{
    if (!place->on_drive) {
        std::size_t slash = place->outside.find_last_of('/');
        place->outside = slash == 0 || slash == std::string::npos ? "/" : place->outside.substr(0, slash);
        return;
    }
    char* path = static_cast<char*>(checked_alloc(kaz_path_size));
    if (get_current_directory(get_current_drive(), path, kaz_path_size) && path[0]) {
        char* last = std::strrchr(path, '\\');
        if (last == path) last[1] = '\0';
        else *last = '\0';
        change_directory(path);
    }
    checked_free(&path);
}

// False when the line could not be applied; a message has said why.
bool apply_line(const std::string& line, Place* place)
{
    const std::size_t length = line.size();
    // A NUL would cut the path short where the system reads it: another directory.
    if (line.find('\0') != std::string::npos) {
        std::fprintf(stderr, "kaz-shell: '%s' is not a command kaz-shell runs; skipped\n", printable(line).c_str());
        return false;
    }
    if (length == 3 && line[0] == '@' && line[2] == ':' && std::isalpha(static_cast<unsigned char>(line[1]))) {
        return apply_drive_line(line[1], place);
    } else if (length > 4 && starts_with_folded(line.c_str(), "@CD ") && (line[4] == '\\' || line[4] == '"')) {
        return apply_directory_line(std::string_view(line).substr(4), place);
    } else if (length == 5 && starts_with_folded(line.c_str(), "cd ..")) {
        apply_up_line(place);
    } else if (length > 0) {
        std::fprintf(stderr, "kaz-shell: '%s' is not a command kaz-shell runs; skipped\n", printable(line).c_str());
        return false;
    }
    return true;
}

// The host path of where the lines led, or "" when it has none.
std::string where(const Place& place)
{
    if (!place.on_drive) return place.outside;
    char* path = static_cast<char*>(checked_alloc(kaz_path_size + 2));
    char* host = static_cast<char*>(checked_alloc(kaz_path_size));
    path[0] = static_cast<char>('A' + get_current_drive() - 1);
    path[1] = ':';
    bool known = get_current_directory(get_current_drive(), path + 2, kaz_path_size);
    if (known && path[2] == '\0') std::strcpy(path + 2, "\\");  // the drive's root
    std::string result;
    if (known && make_host_path(path, host, kaz_path_size)) result = host;
    checked_free(&path);
    checked_free(&host);
    return result;
}

// One whole line without its line break, however long: the platform reader
// hands out at most a buffer's worth at a time.
bool read_whole_line(TextStream* file, std::string* line)
{
    line->clear();
    char* piece = static_cast<char*>(checked_alloc(kaz_path_size));
    std::size_t got;
    bool ended = false;
    while (!ended && (got = text_read_line(file, piece, kaz_path_size)) > 0) {
        ended = piece[got - 1] == '\n';
        line->append(piece, ended ? got - 1 : got);
    }
    checked_free(&piece);
    return ended || !line->empty();
}

}  // namespace

bool read_appended_lines(const char* command_file, std::vector<std::string>* lines)
{
    TextStream* file = text_open(command_file, "rt");
    if (!file) return false;
    std::string line;
    read_whole_line(file, &line);  // the first line started the tool
    while (read_whole_line(file, &line)) lines->push_back(line);
    text_close(file);
    return true;
}

Applied apply_lines(const std::vector<std::string>& lines)
{
    Applied applied;
    if (lines.empty()) return applied;
    applied.appended = true;
    Place place;
    place.on_drive = started_on_a_drive();
    if (!place.on_drive) {
        char* here = static_cast<char*>(checked_alloc(kaz_path_size));
        if (host_working_directory(here, kaz_path_size)) place.outside = here;
        checked_free(&here);
    }
    for (const std::string& line : lines)
        if (!apply_line(line, &place)) applied.failed = true;
    applied.directory = where(place);
    if (applied.directory.empty()) {
        std::fputs("kaz-shell: the directory the lines lead to has no host path\n", stderr);
        applied.failed = true;
    }
    return applied;
}

int run_command_file(const char* command_file)
{
    if (const char* entry = load_drive_map()) {
        std::fprintf(stderr, "kaz-shell: invalid drive map entry '%s' in KAZ_DRIVES\n", printable(entry).c_str());
        return 1;
    }
    std::vector<std::string> lines;
    if (!read_appended_lines(command_file, &lines)) {
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", printable(command_file).c_str());
        return 1;
    }
    const Applied applied = apply_lines(lines);
    if (applied.appended && !applied.directory.empty()) std::printf("%s\n", applied.directory.c_str());
    return 0;
}
