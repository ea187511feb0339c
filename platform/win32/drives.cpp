// Drives on Windows are the system's own: the C runtime keeps the current
// drive and, through the environment, each drive's current directory.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <direct.h>

#include "platform/platform.h"

const char* load_drive_map() { return nullptr; }

int get_current_drive() { return _getdrive(); }

void set_current_drive(int number)
{
    if (number >= 1 && number <= 26) _chdrive(number);
}

bool change_directory(const char* path)
{
    const bool named = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    const int target = named ? drive_number(path[0]) : _getdrive();
    const int here = _getdrive();
    if (target == here) return _chdir(path) == 0;
    // Another drive: change its directory and keep the current drive, as the
    // command interpreter does.
    if (_chdrive(target) != 0) return false;
    const bool changed = _chdir(path) == 0;
    _chdrive(here);
    return changed;
}

bool make_host_path(const char* path, char* out, std::size_t size)
{
    return _fullpath(out, path, size) != nullptr;
}
