// File attributes: normal or hidden.
#pragma once
#include <string>

inline constexpr unsigned file_normal = 0x00;
inline constexpr unsigned file_hidden = 0x02;
inline constexpr unsigned file_directory = 0x10;

enum class AttributeChange {
    done,
    no_such_file,
    // POSIX: the file's folder has a .hidden that cannot be read as a
    // regular file (a link, a FIFO, unreadable, too large). It is left as it
    // is: nothing that could not be read is ever replaced.
    hidden_list_unreadable,
    // POSIX: the file's folder has a .hidden that could be read but not
    // written again (nor removed), or none and one cannot be made there.
    hidden_list_unwritable,
    failed,
};

// Sets file_normal or file_hidden on a file.
[[nodiscard]] AttributeChange set_file_attributes(const std::string& host_path, unsigned value);

// The attributes of a file (file_hidden, file_directory), or -1 when it
// does not exist.
int get_file_attributes(const std::string& host_path);
