#include <cstdio>
#include <cstring>

#include "cmdfile/cmdfile.h"
#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "driver/run_state.h"
#include "platform/platform.h"
#include "search/search.h"

void show_usage()
{
    std::fputs("\n"
               "KAZ v2.41\n"
               "\n"
               "Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]\n"
               "Examples: kaz ..., kaz games, kaz -m, kaz -y c./os2.sys\n"
               "<Switches>\n"
               "  y: answer 'yes' to prompts\n"
               "  m: compile directory list\n"
               "     m<drive>: compile list for drive <drive>\n"
               "<Notes>\n"
               "  - you may use '/' in place of '\\'\n"
               "      i.e. kaz /games/id/doom\n"
               "  - the period ('.') is a wildcard much like '*' in UNIX\n"
               "      i.e. kaz games.doom\n"
               "  - prefix '/' or '\\' means 'match beginning at root'\n",
               stdout);
}

int process_argument(const char* argument)
{
    if (argument[0] == '-' && argument[1] == 'm') return compile_switch(argument);
    if (argument[0] == '-' && argument[1] == 'y') {
        run.yes_flag = 1;
        return 0;
    }
    if (argument[0] == '.') {
        for (std::size_t i = std::strlen(argument); i > 0; --i) append_command("cd ..");
        return 0;
    }
    return search_argument(argument);
}

int run_program(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) {
        show_usage();
        std::fputs("KAZ: kaz is started by its shell function or command file, which passes its own path first\n",
                   stdout);
        return 0;
    }
    if (argc == 2) {
        show_usage();
        return 0;
    }
    platform_start();
    if (const char* entry = load_drive_map()) {
        std::printf("KAZ: invalid drive map entry '%s' in KAZ_DRIVES\n", entry);
        return 0;
    }
    // Made absolute now: a search changes the process's own directory, and
    // every later append must still reach the same file.
    if (std::strlen(argv[1]) >= sizeof run.command_path) {
        std::fputs("KAZ: .CMD file path is too long\n", stdout);
        return 0;
    }
    if (!make_host_path(argv[1], run.command_path, sizeof run.command_path)) {
        std::printf("KAZ: couldn't open .CMD file '%s'\n", argv[1]);
        return 0;
    }
    reset_command_file();
    int result = 0;
    for (int i = 2; i < argc; ++i) result = process_argument(argv[i]);
    return result;
}
