#include <cstdio>
#include <cstdlib>

#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "driver/run_state.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "search/search.h"

int handle_not_found(const char* argument)
{
    ++run.failure_count;
    const bool drive_prefixed = is_drive_prefixed(argument);
    char* shown = static_cast<char*>(checked_alloc(kaz_path_size));
    std::snprintf(shown, kaz_path_size, "%s", drive_prefixed ? argument + 2 : argument);
    if (run.failure_count > 1 || run.compiled_flag) {
        std::fputs("KAZ: match not found\n", stdout);
        std::exit(0);
    }
    std::printf("KAZ: couldn't find %c%s%c\n", 0x27, shown, 0x27);
    checked_free(&shown);

    int answer = 'Y';
    if (!run.yes_flag) {
        // A key typed before the question was shown must not answer it.
        discard_waiting_keys();
        std::fputs("KAZ: recompile and retry [Y/n]: ", stdout);
        answer = read_key();
    }
    if (answer == 'n' || answer == 'N') {
        std::fputs("N\n", stdout);
        std::exit(0);
    }
    if (!run.yes_flag) std::fputs("Y\n", stdout);
    compile_list(drive_prefixed ? argument[0] : 0);
    return process_argument(argument);
}
