// Reading a drive's directories on Windows with FindFirstFile/FindNextFile.
// Hidden and system entries are not returned; a reparse point (a junction
// or a symbolic link) is not taken for a directory, so a walk never loops.
#include <windows.h>

#include "platform/directory.h"
#include "platform/drives.h"

struct DirectoryReader::State {
    std::string root;  // "C:"
};

DirectoryReader::DirectoryReader(const DriveMap& drives, int drive, std::size_t) : state_(std::make_unique<State>())
{
    state_->root = drives.root(drive);
}

DirectoryReader::~DirectoryReader() = default;

// A find handle is the only thing a reader holds open.
std::size_t DirectoryReader::most_at_once() { return static_cast<std::size_t>(-1); }

namespace {

bool is_visible_directory(const WIN32_FIND_DATAA& data)
{
    const DWORD a = data.dwFileAttributes;
    if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const char* name = data.cFileName;
    return !(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')));
}

}  // namespace

DirectoryReader::Result DirectoryReader::list(std::string_view drive_path, Subdirectories& names)
{
    names.clear();
    const std::string pattern = state_->root + std::string(drive_path) + "\\*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return Result::unreadable;
    do
        if (is_visible_directory(data)) names.add(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    return Result::listed;
}
