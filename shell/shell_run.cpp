#include <cstdio>
#include <cstring>
#include <string>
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

void apply_drive_line(char letter, Place* place)
{
    const int number = drive_number(letter);
    set_current_drive(number);
    if (get_current_drive() != number) {
        std::fprintf(stderr, "kaz-shell: drive %c is unavailable\n", upper_letter(letter));
        return;
    }
    place->on_drive = true;
}

// The path of a directory line, from its plain or its quoted form.
std::string directory_of(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length < 2 || text[0] != '"' || text[length - 1] != '"') return text;
    std::string path;
    for (std::size_t i = 1; i + 1 < length; ++i) {
        path += text[i];
        if (text[i] == '%' && text[i + 1] == '%') ++i;
    }
    return path;
}

void apply_directory_line(const char* text, Place* place)
{
    const std::string path = directory_of(text);
    if (path[0] != '\\' || !change_directory(path.c_str())) {
        std::fprintf(stderr, "kaz-shell: the system cannot find the path specified: %s\n", path.c_str());
        return;
    }
    place->on_drive = true;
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

void apply_line(const char* line, Place* place)
{
    const std::size_t length = std::strlen(line);
    if (length == 3 && line[0] == '@' && line[2] == ':' && std::isalpha(static_cast<unsigned char>(line[1]))) {
        apply_drive_line(line[1], place);
    } else if (starts_with_folded(line, "@CD ") && (line[4] == '\\' || line[4] == '"')) {
        apply_directory_line(line + 4, place);
    } else if (starts_with_folded(line, "cd ..") && length == 5) {
        apply_up_line(place);
    } else if (length > 0) {
        std::fprintf(stderr, "kaz-shell: '%s' is not a command kaz-shell runs; skipped\n", line);
    }
}

void print_where(const Place& place)
{
    if (!place.on_drive) {
        std::printf("%s\n", place.outside.c_str());
        return;
    }
    char* path = static_cast<char*>(checked_alloc(kaz_path_size + 2));
    char* host = static_cast<char*>(checked_alloc(kaz_path_size));
    path[0] = static_cast<char>('A' + get_current_drive() - 1);
    path[1] = ':';
    bool known = get_current_directory(get_current_drive(), path + 2, kaz_path_size);
    if (known && path[2] == '\0') std::strcpy(path + 2, "\\");  // the drive's root
    if (known && make_host_path(path, host, kaz_path_size)) std::printf("%s\n", host);
    checked_free(&path);
    checked_free(&host);
}

}  // namespace

int run_command_file(const char* command_file)
{
    if (const char* entry = load_drive_map()) {
        std::fprintf(stderr, "kaz-shell: invalid drive map entry '%s' in KAZ_DRIVES\n", entry);
        return 1;
    }
    TextStream* file = text_open(command_file, "rt");
    if (!file) {
        std::fprintf(stderr, "kaz-shell: couldn't open command file '%s'\n", command_file);
        return 1;
    }
    Place place;
    place.on_drive = started_on_a_drive();
    char* line = static_cast<char*>(checked_alloc(kaz_path_size));
    if (!place.on_drive && host_working_directory(line, kaz_path_size)) place.outside = line;
    text_read_line(file, line, kaz_path_size);  // the first line started the tool
    bool appended = false;
    std::size_t got;
    while ((got = text_read_line(file, line, kaz_path_size)) > 0) {
        if (line[got - 1] == '\n') line[--got] = '\0';
        appended = true;
        apply_line(line, &place);
    }
    text_close(file);
    checked_free(&line);
    if (appended) print_where(place);
    return 0;
}

int run_tool(const char* kaz_path, int argc, char** argv)
{
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(kaz_path));
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    return run_and_wait(arguments.data());
}
