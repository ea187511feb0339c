// The services the logic needs from the operating system: drives and their
// current directories, directory enumeration, file attributes, single-key
// input, text streams and the process's own start and end.
//
// Only the backend behind this header (platform/posix, later platform/win32)
// names operating-system calls. The services report failure by their result
// and never print; the logic decides what the user sees.
#pragma once
#include <cstddef>
#include "platform_limits.h"

// ---- Drives ---------------------------------------------------------------
// Drive numbers: 1 is A, 2 is B, ... 26 is Z. Any other number names no drive.

// A drive letter made upper case: only a to z change.
char upper_letter(char letter);

// The drive number of a letter: a to z are made upper case, then 64 is
// subtracted. Other characters keep their code, so they name no drive.
int drive_number(char letter);

// Reads the drive map and sets the current drive from the working directory.
// Returns nullptr on success, else the text of the first malformed entry
// (valid until the next call).
const char* load_drive_map();

int get_current_drive();

// Makes the drive current if it exists and can be used; silently does nothing
// otherwise (the caller reads the current drive back to find out).
void set_current_drive(int number);

// Changes the current directory of the drive the path names (a drive-form
// path: "\A\B" on the current drive, "d:\A\B" on drive D). When that drive is
// current, the process really enters the directory. Returns false when the
// directory does not exist or cannot be entered.
bool change_directory(const char* path);

// Turns a path as the user or the shell gave it into an absolute host path
// in out (of size bytes). Drive-form paths are resolved against the drive
// roots; other paths are taken against the working directory. Returns false
// when the result does not fit or the path names no usable drive.
bool make_host_path(const char* path, char* out, std::size_t size);

// ---- Directory enumeration ------------------------------------------------
constexpr unsigned file_normal = 0x00;
constexpr unsigned file_hidden = 0x02;
constexpr unsigned file_directory = 0x10;

struct DirEntry {
    unsigned attributes;  // file_directory for a real directory of the drive
    char name[256];
};

struct FindHandle;

// Starts enumerating the directory named by pattern (a drive-form directory
// path followed by "\*.*"). Returns the handle and the first entry, or
// nullptr when the directory cannot be read. Hidden entries are never
// returned; "." and ".." are. Only directories of the drive's own file
// system carry file_directory: links and mount points do not.
FindHandle* find_first(const char* pattern, unsigned attributes, DirEntry* entry);

// The next entry, or false when there is none; the handle is released then.
bool find_next(FindHandle* handle, DirEntry* entry);

// ---- File attributes ------------------------------------------------------
// Sets file_normal or file_hidden on a file. Returns false on failure.
bool set_file_attributes(const char* path, unsigned value);

// Returns the attributes of a file (file_hidden when it is hidden), or -1
// when the file does not exist.
int get_file_attributes(const char* path);

// ---- Keyboard -------------------------------------------------------------
// The keys come from the controlling terminal, never from standard input.
bool key_waiting();

// Discards every key already typed, and from now until read_key keeps the
// terminal from echoing, so a key typed while a question is shown is not
// echoed either.
void discard_waiting_keys();

// Waits for one keystroke and returns its code (0 to 255) without echo. The
// rest of a key that sends several bytes is discarded. With no terminal the
// answer is 'N'.
int read_key();

// ---- Text streams ---------------------------------------------------------
// Line breaks are written as CR LF; CR LF reads as one line break; Ctrl-Z
// ends the file on reading. Paths may be drive-form or host paths.
struct TextStream;

// mode: "rt" read, "wt" create or empty then write, "r+t" read and write an
// existing file. Returns nullptr when the file cannot be opened so.
TextStream* text_open(const char* path, const char* mode);

// Opens a new, private temporary file beside path for writing. It is
// removed again if the process ends or is killed before text_publish.
TextStream* text_create_beside(const char* path);

// Full buffering of the given size (at least the default of 4096).
void text_set_buffer(TextStream* stream, std::size_t size);

// Reads one line of at most size - 1 characters into buffer, keeping its
// line break when it fits. Returns the number of characters read, 0 at the
// end of the file.
std::size_t text_read_line(TextStream* stream, char* buffer, std::size_t size);

bool text_write(TextStream* stream, const char* text);
bool text_put_char(TextStream* stream, char c);

// Moves to the end of the file and returns its size in bytes, or -1.
long long text_seek_end(TextStream* stream);

// The file offset of the next byte a read would consume.
long long text_tell(TextStream* stream);

// Cuts the file to size bytes (pending output is written first).
bool text_truncate(TextStream* stream, long long size);

// Writes what is pending and closes. False when any write or the close
// failed, so a full disk is never reported as success. A stream from
// text_create_beside is removed instead of published.
bool text_close(TextStream* stream);

// For a stream from text_create_beside: closes it and, only when every write
// succeeded, renames it over path in one step. On failure path is untouched
// and the temporary file is removed.
bool text_publish(TextStream* stream, const char* path);

// ---- Memory ---------------------------------------------------------------
// The last occurrence of c in the size bytes at text, or nullptr (memrchr
// where the C library has it).
const char* find_last_char(const char* text, std::size_t size, char c);

// ---- Process --------------------------------------------------------------
// Installs the handlers that restore the terminal and remove temporary files
// when the process ends or a terminating signal arrives.
void platform_start();

// While held, terminating signals wait, so a few steps that belong together
// (replacing a list and hiding it) are never cut in half.
struct SignalHold {
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// ---- For the shell layer (kaz-shell) ----
// The drive-form path of a drive's current directory ("" for its root).
bool get_current_directory(int drive, char* out, std::size_t size);

// True when the working directory given to load_drive_map lay inside a drive.
bool started_on_a_drive();

// The absolute path of the running program's own file; argv0 is the name it
// was started by, for systems that cannot tell otherwise.
bool own_program_path(const char* argv0, char* out, std::size_t size);

// The host path of the process's working directory.
bool host_working_directory(char* out, std::size_t size);

// Runs argv[0] (a path) with its arguments and waits for it. Meanwhile this
// process ignores interrupt and quit, so it always regains control; the
// program keeps the terminal. Returns its exit status, 128 + the signal
// that ended it, or 127 when it could not be started.
int run_and_wait(char* const argv[]);
