// Drives on Windows are the system's own, with the current drive as the
// system reports it.
#include <direct.h>
#include <windows.h>

#include "platform/drives.h"
#include "win32.h"

std::variant<DriveMap, std::string> load_drive_map()
{
    // Every letter is a drive; whether it can be used is asked when it is
    // used, since the system's list of drives can lag behind a new one.
    DriveMap drives;
    for (int drive = 1; drive <= drive_count; ++drive) {
        std::string root = {drive_letter(drive), ':'};
        drives.add(drive, root, root);
    }
    const int current = _getdrive();
    if (drives.is_mapped(current)) {
        drives.set_current(current);
        // The current directory of the current drive, for relative paths.
        wchar_t here[MAX_PATH];
        if (_wgetdcwd(current, here, MAX_PATH) && here[1] == L':' && here[2] == L'\\')
            if (std::optional<std::string> below = to_utf8(here + 2))
                drives.set_directory(current, here[3] ? *below : std::string());
    }
    return drives;
}

bool directory_can_be_entered(const std::string& host_path)
{
    const std::optional<std::wstring> path = to_wide(host_path);
    if (!path) return false;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool pattern_matches_one_entry(const std::string& host_pattern)
{
    const std::optional<std::wstring> pattern = to_wide(host_pattern);
    if (!pattern) return false;
    // The system's own matching, short names included, as cmd.exe's CD uses it.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern->c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    int matches = 0;
    do
        if (!is_dot_or_dot_dot(data.cFileName)) ++matches;
    while (matches < 2 && FindNextFileW(find, &data));
    FindClose(find);
    return matches == 1;
}
