// The registry of temporary files. Fixed slots and flags only, so that a
// signal handler can walk it at any moment.
#include <csignal>
#include <cstring>

#include "platform/internal.h"
#include "platform/limits.h"

namespace {

// A list being written and a .hidden being replaced are the most a run
// holds at once.
constexpr int temp_slots = 4;
char temp_paths[temp_slots][kaz_path_size];
std::intptr_t temp_handles[temp_slots];
volatile sig_atomic_t temp_in_use[temp_slots];

}  // namespace

void register_temp_file(const char* path, std::intptr_t handle)
{
    for (int i = 0; i < temp_slots; ++i)
        if (!temp_in_use[i]) {
            std::strncpy(temp_paths[i], path, kaz_path_size - 1);
            temp_paths[i][kaz_path_size - 1] = '\0';
            temp_handles[i] = handle;
            temp_in_use[i] = 1;
            return;
        }
}

void forget_temp_file(const char* path)
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i] && std::strcmp(temp_paths[i], path) == 0) temp_in_use[i] = 0;
}

void remove_temp_files()
{
    for (int i = 0; i < temp_slots; ++i)
        if (temp_in_use[i]) {
            if (temp_handles[i] != -1) empty_file(temp_handles[i]);
            erase_file(temp_paths[i]);
            temp_in_use[i] = 0;
        }
}
