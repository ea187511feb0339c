// What the files of the POSIX backend share among themselves.
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "platform_limits.h"

// A drive-form path resolved to the drive it names and a host path.
struct ResolvedPath {
    int drive;                   // 1..26
    char drive_path[kaz_path_size];  // "\A\B" without the letter, "" for the root
    char host[kaz_path_size];    // the root joined with the path
};

// True for "\...", "x:..." forms; other paths are host paths.
bool is_drive_form(const char* path);

// Resolves a drive-form path (relative ones against the drive's current
// directory). Fails for an unmapped drive, a "." or ".." name (a path never
// leaves its drive), or a result that does not fit.
bool resolve_drive_path(const char* path, ResolvedPath* out);

// The canonical root of a mapped drive ("" for "/"), or nullptr.
const char* drive_root(int drive);

// Mount points strictly below a drive's root, as host paths. False when the
// host has no mount table to read.
bool mounts_below_root(int drive, const std::string** mounts, std::size_t* count);

// Temporary files removed when the process ends or is killed.
void register_temp_file(const char* host_path);
void forget_temp_file(const char* host_path);

// Restores the terminal mode if the keyboard code changed it. Safe inside
// a signal handler.
void restore_terminal();

// Reads what is left of fd into text and closes fd. False on a read error.
bool read_and_close(int fd, std::string* text);

// The lines of text without their line feeds (a last line may lack one).
std::vector<std::string> split_lines(const std::string& text);
