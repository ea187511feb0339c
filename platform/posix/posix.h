// What the files of the POSIX backend share among themselves.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

// A small regular file read whole: name relative to the directory dir_fd
// (AT_FDCWD for a path). Never blocks on a FIFO or a device, never reads
// more than limit bytes.
enum class SmallFile { read, missing, unreadable };
SmallFile read_small_file(int dir_fd, const char* name, std::size_t limit, bool follow_links, std::string* text);

// The largest .hidden file that is read; a larger one counts as unreadable.
inline constexpr std::size_t hidden_list_limit = 1 << 20;

// Restores the terminal mode if the key reader changed it. Safe inside a
// signal handler.
void restore_terminal();

// A child process tied to this one (kaz-shell's picker, which draws on the
// terminal): whatever ends this process, a terminating signal or its exit,
// first ends the child and waits for it, so that the child has restored the
// terminal before the shell takes it back. One at a time.
void tie_child(pid_t child);
// Once the child has ended by itself, before it is reaped: its number may
// then be reused.
void untie_child();
// The tied child, or 0. Safe inside a signal handler.
pid_t tied_child();
