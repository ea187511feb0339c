// The directory list: a hidden text file "dir.lst" at a drive's root naming
// every directory of the drive, one path a line ("\GAMES\ID"), depth first,
// and the compiler that writes it.
#pragma once

// Compiles the list of the current drive (drive 0) or of the drive with the
// given letter, either case. Sets the run's compiled_flag. An unusable drive
// ends the run with a message. The old list is replaced only by a complete
// new one. The current drive is the same afterwards. Returns 0.
int compile_list(char drive);

// Writes one line per directory below path (the drive-form path of a
// directory, "" for the root) to the run's list_stream. path is a buffer of
// kaz_path_size that every level shares; it holds the same text on return.
void walk_directories(char* path);

// The "-m" switch: "-m" alone is the current drive, else the third
// character is the drive letter and the rest is ignored.
int compile_switch(const char* argument);

// True when a name can stand in a list line: it must not hold a line break,
// Ctrl-Z or a backslash, which would read back as other names or lines.
bool name_fits_list(const char* name);
