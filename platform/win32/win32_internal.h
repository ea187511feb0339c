// What the files of the Win32 backend share among themselves.
#pragma once

// Temporary files removed when the process ends or the console is closed.
void register_temp_file(const char* path);
void forget_temp_file(const char* path);
