// Drives on Windows are the system's own, with the current drive as the
// system reports it.
#include <direct.h>
#include <windows.h>

#include "platform/drives.h"

std::variant<DriveMap, std::string> load_drive_map()
{
    // Every letter is a drive; whether it can be used is asked when it is
    // used, since the system's list of drives can lag behind a new one.
    DriveMap drives;
    for (int drive = 1; drive <= drive_count; ++drive) {
        std::string root = {static_cast<char>('A' + drive - 1), ':'};
        drives.add(drive, root, root);
    }
    const int current = _getdrive();
    if (drives.is_mapped(current)) {
        drives.set_current(current);
        // The current directory of the current drive, for relative paths.
        char here[MAX_PATH];
        if (_getdcwd(current, here, sizeof here) && here[1] == ':' && here[2] == '\\')
            drives.set_directory(current, here[3] ? std::string(here + 2) : std::string());
    }
    return drives;
}

bool directory_can_be_entered(const std::string& host_path)
{
    const DWORD attributes = GetFileAttributesA(host_path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
