#include "dirlist/dirlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/run_state.h"
#include "platform/fatal.h"
#include "platform/platform.h"

namespace {

// Larger than the 4096 bytes a list needs at least: fewer writes on big drives.
constexpr std::size_t list_buffer_size = 64 * 1024;
constexpr char pattern_suffix[] = "\\*.*";
constexpr std::size_t pattern_length = sizeof pattern_suffix - 1;

void report_unwritable(const char* list_name)
{
    char host[kaz_path_size];
    std::printf("KAZ: couldn't write directory list '%s'\n", make_host_path(list_name, host, sizeof host) ? host : list_name);
}

// The walk goes to a private file beside the list, which replaces the list
// only when it is complete; an interrupted or failed compile leaves the old
// list as it was.
void write_list(const char* list_name)
{
    run.left_out_count = 0;
    run.list_stream = text_create_beside(list_name);
    if (!run.list_stream) {
        report_unwritable(list_name);
        return;
    }
    text_set_buffer(run.list_stream, list_buffer_size);
    char* path = static_cast<char*>(checked_alloc(kaz_path_size));
    path[0] = '\0';
    walk_directories(path);
    checked_free(&path);
    bool written;
    {
        SignalHold hold;
        set_file_attributes(list_name, file_normal);
        written = text_publish(run.list_stream, list_name);
        set_file_attributes(list_name, file_hidden);
    }
    run.list_stream = nullptr;
    if (!written) report_unwritable(list_name);
    if (run.left_out_count == 1) std::fputs("KAZ: 1 directory left out\n", stdout);
    if (run.left_out_count > 1) std::printf("KAZ: %d directories left out\n", run.left_out_count);
}

}  // namespace

bool name_fits_list(const char* name)
{
    return !std::strpbrk(name, "\n\r\x1A\\");
}

void walk_directories(char* path)
{
    const std::size_t length = std::strlen(path);
    std::memcpy(path + length, pattern_suffix, pattern_length + 1);
    DirEntry entry;
    FindHandle* handle = find_first(path, file_directory, &entry);
    path[length + 1] = '\0';
    if (handle) {
        do {
            if (entry.name[0] == '.' || !(entry.attributes & file_directory)) continue;
            std::size_t name_length = std::strlen(entry.name);
            // The path must leave room for the pattern its own walk appends.
            if (!name_fits_list(entry.name) || length + 1 + name_length + pattern_length >= kaz_path_size) {
                ++run.left_out_count;
                continue;
            }
            std::memcpy(path + length + 1, entry.name, name_length + 1);
            text_write(run.list_stream, path);
            text_put_char(run.list_stream, '\n');
            walk_directories(path);
            path[length + 1] = '\0';
        } while (find_next(handle, &entry));
    }
    path[length] = '\0';
}

int compile_list(char drive)
{
    if (drive == 0) {
        run.compiled_flag = 1;
        std::fputs("KAZ: compiling directory list\n", stdout);
        write_list("\\dir.lst");
        return 0;
    }
    const int remembered = get_current_drive();
    const char letter = upper_letter(drive);
    set_current_drive(drive_number(letter));
    if (get_current_drive() != drive_number(letter)) {
        std::printf("KAZ: invalid drive specification (%c:)\n", letter);
        std::exit(0);
    }
    run.compiled_flag = 1;
    std::printf("KAZ: compiling directory list for %c:\n", letter);
    char list_name[] = "?:\\dir.lst";
    list_name[0] = drive;
    write_list(list_name);
    set_current_drive(remembered);
    return 0;
}

int compile_switch(const char* argument)
{
    return compile_list(argument[2]);
}
