// Directory enumeration with FindFirstFile/FindNextFile. Hidden and system
// entries are not returned; a reparse point (a junction or a symbolic link)
// is not taken for a directory, so a walk never loops.
#include <cstring>
#include <windows.h>

#include "platform/platform.h"

struct FindHandle {
    HANDLE find;
};

namespace {

bool visible(const WIN32_FIND_DATAA& data)
{
    return !(data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

void to_entry(const WIN32_FIND_DATAA& data, DirEntry* entry)
{
    const DWORD a = data.dwFileAttributes;
    entry->attributes = (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT) ? file_directory : file_normal;
    std::strncpy(entry->name, data.cFileName, sizeof entry->name - 1);
    entry->name[sizeof entry->name - 1] = '\0';
}

bool next_visible(HANDLE find, WIN32_FIND_DATAA* data)
{
    while (FindNextFileA(find, data))
        if (visible(*data)) return true;
    return false;
}

}  // namespace

FindHandle* find_first(const char* pattern, unsigned /*attributes*/, DirEntry* entry)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    if (!visible(data) && !next_visible(find, &data)) {
        FindClose(find);
        return nullptr;
    }
    to_entry(data, entry);
    return new FindHandle{find};
}

bool find_next(FindHandle* handle, DirEntry* entry)
{
    WIN32_FIND_DATAA data;
    if (next_visible(handle->find, &data)) {
        to_entry(data, entry);
        return true;
    }
    FindClose(handle->find);
    delete handle;
    return false;
}

bool set_file_attributes(const char* path, unsigned value)
{
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
    return SetFileAttributesA(path, value == file_normal ? FILE_ATTRIBUTE_NORMAL : value) != 0;
}

int get_file_attributes(const char* path)
{
    const DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return -1;
    int attributes = 0;
    if (a & FILE_ATTRIBUTE_HIDDEN) attributes |= static_cast<int>(file_hidden);
    if (a & FILE_ATTRIBUTE_DIRECTORY) attributes |= static_cast<int>(file_directory);
    return attributes;
}

const char* find_last_char(const char* text, std::size_t size, char c)
{
    for (std::size_t i = size; i > 0; --i)
        if (text[i - 1] == c) return text + i - 1;
    return nullptr;
}
