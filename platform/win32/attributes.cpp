// File attributes on Windows are the system's own.
#include <windows.h>

#include "platform/attributes.h"

AttributeChange set_file_attributes(const std::string& host_path, unsigned value)
{
    if (GetFileAttributesA(host_path.c_str()) == INVALID_FILE_ATTRIBUTES) return AttributeChange::no_such_file;
    return SetFileAttributesA(host_path.c_str(), value == file_normal ? FILE_ATTRIBUTE_NORMAL : value)
               ? AttributeChange::done
               : AttributeChange::failed;
}

int get_file_attributes(const std::string& host_path)
{
    const DWORD a = GetFileAttributesA(host_path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return -1;
    int attributes = 0;
    if (a & FILE_ATTRIBUTE_HIDDEN) attributes |= static_cast<int>(file_hidden);
    if (a & FILE_ATTRIBUTE_DIRECTORY) attributes |= static_cast<int>(file_directory);
    return attributes;
}
