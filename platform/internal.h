// What the files of the platform layer share among themselves; the logic
// never includes this.
#pragma once
#include <cstddef>

// ---- Temporary files (temp_files.cpp) ----
// A file registered here is removed when the process ends, normally or by a
// signal, unless it is forgotten first (because it was published).
void register_temp_file(const char* path);
void forget_temp_file(const char* path);
// Removes every registered file. Safe inside a signal handler.
void remove_temp_files();

// ---- From the backend ----
// Removes a file; safe inside a signal handler.
void erase_file(const char* path);
