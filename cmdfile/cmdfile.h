// The command file: the script that started the tool. It is cut back to its
// first line, which starts the tool, and the lines appended after it are run
// by the shell once the tool has ended.
#pragma once

// Cuts the command file back to its first line. The first line is never
// lost, not even by a crash or a full disk in the middle. Ends the run with
// a message (status 0) when the file cannot be read or rewritten, is empty,
// or its first line is too long; the file is then left as it was.
void reset_command_file();

// Appends text and a line break. A line is either complete on disk or not
// there at all; when it cannot be written the run ends with a message.
void append_command(const char* text);

// Appends the drive line "@D:" for a drive letter (made upper case).
void append_drive_line(char letter);

// Appends the directory line for a path in the list's form: "@CD \A\B". A
// path holding a character that a command interpreter would act on (blank,
// & | < > ^ ( ) ; , = ! or %) is written in double quotes, with every %
// doubled, so that it reaches the interpreter's CD intact and runs nothing.
void append_directory_line(const char* path);
