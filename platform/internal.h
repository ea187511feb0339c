// What the files of the platform layer share among themselves; the logic
// never includes this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

// ---- Temporary files (temp_files.cpp) ----
// A file registered here is removed when the process ends, normally or by a
// signal, unless it is forgotten first (because it was published).
// handle, when given, is an open handle of the file that is emptied first,
// for a reader that holds it open too.
void register_temp_file(const char* path, std::intptr_t handle = -1);
void forget_temp_file(const char* path);
// Removes every registered file. Safe inside a signal handler.
void remove_temp_files();

// ---- Unfinished files (files.cpp) ----
// A file written beside its place is named like no file a person makes:
// "<name>.kaz-unfinished-<tag>", with a period in front of a name that has
// none and a tag of random letters and digits; and until it is published it
// ends in a mark that names the same tag, which the publish cuts off. A run
// killed outright cannot remove its file: a later one removes such a file
// only when both its name and its last bytes say it is one of these, never
// because a name merely looks like one.
// The name of a new unfinished file for the file named name, with a new tag.
std::string new_unfinished_name(std::string_view name, std::string& tag);
// The tag of a name of that form, or nullopt.
std::optional<std::string_view> unfinished_tag(std::string_view name);
// The mark an unfinished file with this tag ends in.
std::string unfinished_mark(std::string_view tag);
// How long an unfinished file must have been left untouched before it may
// be taken for abandoned: a run that holds its file locked is never taken
// for abandoned, but where a file system has no locks the age alone decides.
inline constexpr long long abandoned_after_seconds = 5 * 60;

// ---- From the backend ----
// Removes a file; safe inside a signal handler.
void erase_file(const char* path);
// Cuts an open file to nothing; safe inside a signal handler.
void empty_file(std::intptr_t handle);
// Fills bytes from the system's random source; false when it has none.
[[nodiscard]] bool random_bytes(std::span<unsigned char> bytes);

// ---- The processor, for the backends' processor.cpp ----
// The features as the compiler's runtime finds them, where the system gives
// no better way to learn them; none on another processor or compiler.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline bool compiler_finds_avx2() { return __builtin_cpu_supports("avx2"); }
inline bool compiler_finds_avx512bw() { return __builtin_cpu_supports("avx512bw"); }
#else
inline bool compiler_finds_avx2() { return false; }
inline bool compiler_finds_avx512bw() { return false; }
#endif

// ---- Handles, for the shared half of files.h ----
// What a File or TempFile holds when it holds nothing: -1 is both POSIX's
// no-descriptor and Windows' INVALID_HANDLE_VALUE.
inline constexpr std::intptr_t no_handle = -1;
[[nodiscard]] bool close_handle(std::intptr_t handle);
std::optional<FileIdentity> identity_of_handle(std::intptr_t handle);
// All of bytes, or false.
[[nodiscard]] bool write_to_handle(std::intptr_t handle, std::string_view bytes);
// All of bytes from offset on, or false; later writes go on after them.
[[nodiscard]] bool write_to_handle_at(std::intptr_t handle, long long offset, std::string_view bytes);
// Cuts or extends an open file to size bytes.
[[nodiscard]] bool resize_handle(std::intptr_t handle, long long size);
// Renames from over to in one step.
[[nodiscard]] bool rename_over(const std::string& from, const std::string& to);
