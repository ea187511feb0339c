#include "cmdfile/cmdfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/run_state.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace {

[[noreturn]] void end_run(const char* format)
{
    std::printf(format, run.command_path);
    std::exit(0);
}

bool directory_line_needs_quotes(const char* path)
{
    return std::strpbrk(path, " \t&|<>^();,=!%") != nullptr;
}

}  // namespace

void reset_command_file()
{
    TextStream* file = text_open(run.command_path, "rt");
    if (!file) end_run("KAZ: couldn't open .CMD file '%s'\n");
    char* first_line = static_cast<char*>(checked_alloc(kaz_path_size));
    std::size_t length = text_read_line(file, first_line, kaz_path_size);
    text_close(file);
    if (length == 0) end_run("KAZ: .CMD file '%s' is empty\n");
    bool has_break = first_line[length - 1] == '\n';
    if (!has_break && length == kaz_path_size - 1) end_run("KAZ: first line of .CMD file '%s' is too long\n");

    // Cut the file in place just after its first line, rather than emptying
    // it and writing the line again: at no moment is the line off the disk.
    file = text_open(run.command_path, "r+t");
    if (!file) end_run("KAZ: couldn't write .CMD file '%s'\n");
    text_read_line(file, first_line, kaz_path_size);
    checked_free(&first_line);
    bool sound = text_truncate(file, text_tell(file));
    // A first line without its break would swallow the first appended line.
    if (sound && !has_break) sound = text_write(file, "\n");
    if (!text_close(file) || !sound) end_run("KAZ: couldn't write .CMD file '%s'\n");
}

void append_command(const char* text)
{
    TextStream* file = text_open(run.command_path, "r+t");
    if (!file) end_run("KAZ: couldn't write .CMD file '%s'\n");
    long long end = text_seek_end(file);
    bool sound = end >= 0 && text_write(file, text) && text_write(file, "\n");
    if (!text_close(file) || !sound) {
        // Never leave half a command for the shell to run.
        if (end >= 0 && (file = text_open(run.command_path, "r+t"))) {
            text_truncate(file, end);
            text_close(file);
        }
        end_run("KAZ: couldn't write .CMD file '%s'\n");
    }
}

void append_drive_line(char letter)
{
    char line[] = "@ :";
    line[1] = upper_letter(letter);
    append_command(line);
}

void append_directory_line(const char* path)
{
    // Room for every character doubled, the quotes and the prefix.
    const std::size_t size = 2 * std::strlen(path) + 8;
    char* line = static_cast<char*>(checked_alloc(size));
    if (!directory_line_needs_quotes(path)) {
        std::snprintf(line, size, "@CD %s", path);
    } else {
        char* out = line + std::snprintf(line, size, "@CD \"");
        for (const char* c = path; *c; ++c) {
            if (*c == '%') *out++ = '%';
            *out++ = *c;
        }
        *out++ = '"';
        *out = '\0';
    }
    append_command(line);
    checked_free(&line);
}
