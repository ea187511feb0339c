#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdfile/cmdfile.h"
#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "driver/run_state.h"
#include "platform/fatal.h"
#include "search/search.h"

namespace {

constexpr std::size_t list_name_size = 64;

bool names_drive(const char* list_name) { return list_name[1] == ':'; }

// Enters the chosen directory on the list's drive; success proves it exists.
bool enter_chosen(const char* list_name, const char* chosen)
{
    if (!names_drive(list_name)) return change_directory(chosen);
    set_current_drive(drive_number(upper_letter(list_name[0])));
    // With the letter in the path the test is made on that drive even if it
    // could not be made current.
    char* qualified = static_cast<char*>(checked_alloc(kaz_path_size + 2));
    std::snprintf(qualified, kaz_path_size + 2, "%c:%s", list_name[0], chosen);
    bool entered = change_directory(qualified);
    checked_free(&qualified);
    return entered;
}

void append_jump(const char* list_name, const char* chosen)
{
    if (names_drive(list_name)) append_drive_line(list_name[0]);
    append_directory_line(chosen);
}

// One search; a stale list is compiled again and searched once more, and
// only once: a directory that a fresh list names but that cannot be entered
// ends the search as not found instead of looping.
int search_list_once(const char* list_name, const char* text, bool may_recompile)
{
    if (std::strlen(text) >= kaz_path_size) {
        std::fputs("KAZ: search text is too long\n", stdout);
        std::exit(0);
    }
    PreparedSearch search;
    prepare_search(text, &search);
    char* line = static_cast<char*>(checked_alloc(kaz_path_size));
    char* result = static_cast<char*>(checked_alloc(kaz_path_size));
    scan_list(list_name, search, line, result);

    int found = 0;
    bool stale = false;
    if (result[0]) {
        if (enter_chosen(list_name, result)) {
            append_jump(list_name, result);
            found = 1;
        } else if (may_recompile) {
            stale = true;
        } else {
            std::printf("KAZ: couldn't enter %s\n", result);
        }
    }
    checked_free(&line);
    checked_free(&result);
    release_search(&search);

    if (!stale) return found;
    std::fputs("KAZ: directory list requires updating\n", stdout);
    compile_list(names_drive(list_name) ? list_name[0] : 0);
    return search_list_once(list_name, text, false);
}

}  // namespace

int search_list(const char* list_name, const char* text)
{
    return search_list_once(list_name, text, true);
}

bool is_drive_prefixed(const char* argument) { return argument[0] && argument[1] == '.'; }

int search_argument(const char* argument)
{
    const char* text = argument;
    char* list_name = nullptr;
    if (is_drive_prefixed(argument)) {
        const char letter = upper_letter(argument[0]);
        text = argument + 2;
        if (!*text) {
            set_current_drive(drive_number(letter));
            if (get_current_drive() != drive_number(letter)) {
                std::printf("KAZ: drive %c is unavailable", letter);
                std::exit(0);
            }
        }
        list_name = static_cast<char*>(checked_alloc(list_name_size));
        std::snprintf(list_name, list_name_size, "%c:\\dir.lst", argument[0]);
    }
    int found = search_list(list_name ? list_name : "\\dir.lst", text);
    if (list_name) checked_free(&list_name);
    return found ? found : handle_not_found(argument);
}
