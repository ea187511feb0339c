// File attributes on Windows are the system's own.
#include <windows.h>

#include "platform/attributes.h"
#include "win32.h"

namespace {

DWORD attributes_of(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

}  // namespace

AttributeChange set_file_attributes(const std::string& host_path, unsigned value)
{
    const std::optional<std::wstring> path = to_wide(host_path);
    if (!path || attributes_of(*path) == INVALID_FILE_ATTRIBUTES) return AttributeChange::no_such_file;
    return SetFileAttributesW(path->c_str(), value == file_normal ? FILE_ATTRIBUTE_NORMAL : value)
               ? AttributeChange::done
               : AttributeChange::failed;
}

int get_file_attributes(const std::string& host_path)
{
    const std::optional<std::wstring> path = to_wide(host_path);
    const DWORD a = path ? attributes_of(*path) : INVALID_FILE_ATTRIBUTES;
    if (a == INVALID_FILE_ATTRIBUTES) return -1;
    int attributes = 0;
    if (a & FILE_ATTRIBUTE_HIDDEN) attributes |= static_cast<int>(file_hidden);
    if (a & FILE_ATTRIBUTE_DIRECTORY) attributes |= static_cast<int>(file_directory);
    return attributes;
}
