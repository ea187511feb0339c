// Directory enumeration on POSIX. Entries come straight from readdir: its
// entry type tells directories apart, and a stat is made only where the file
// system does not give the type, so a walk of a large tree stays cheap.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "posix_internal.h"

struct FindHandle {
    DIR* dir = nullptr;
    int drive = 0;
    std::string drive_path;                 // "\A\B", "" for the root
    std::vector<std::string> hidden_names;  // from the directory's .hidden, sorted
    std::vector<std::string> mount_names;   // entries that are other file systems
    bool compare_devices = false;           // no mount table: compare st_dev instead
    dev_t root_device = 0;
    FindHandle* outer = nullptr;            // the enumeration this one was started inside
};

namespace {

FindHandle* innermost = nullptr;

// The names listed in a directory's .hidden file, one a line.
std::vector<std::string> read_hidden_names(int dir_fd)
{
    std::vector<std::string> names;
    int fd = openat(dir_fd, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return names;
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(name);
        at = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool listed(const std::vector<std::string>& names, const char* name)
{
    return !names.empty() && std::binary_search(names.begin(), names.end(), std::string(name));
}

// Opens the directory, relative to the enumeration it was found in when it
// is a direct child of it (the common case of a walk), else by host path.
int open_directory(const ResolvedPath& where)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    FindHandle* outer = innermost;
    if (outer && outer->drive == where.drive) {
        const std::string& base = outer->drive_path;
        const char* path = where.drive_path;
        std::size_t n = base.size();
        if (std::strncmp(path, base.c_str(), n) == 0 && path[n] == '\\' && path[n + 1] &&
            !std::strchr(path + n + 1, '\\'))
            return openat(dirfd(outer->dir), path + n + 1, flags);
    }
    return open(where.host, flags);
}

// Without a mount table, every directory entry is compared with the root's
// device instead, which costs a stat each.
void find_mount_names(FindHandle* handle, const ResolvedPath& where)
{
    std::size_t count = 0;
    const std::string* mounts = nullptr;
    if (!mounts_below_root(where.drive, &mounts, &count)) {
        const char* root = drive_root(where.drive);
        struct stat info;
        handle->compare_devices = stat(*root ? root : "/", &info) == 0;
        handle->root_device = info.st_dev;
        return;
    }
    if (count == 0) return;
    std::string prefix = where.host;
    if (prefix.back() != '/') prefix.push_back('/');
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& point = mounts[i];
        if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0 &&
            point.find('/', prefix.size()) == std::string::npos)
            handle->mount_names.push_back(point.substr(prefix.size()));
    }
    std::sort(handle->mount_names.begin(), handle->mount_names.end());
}

bool is_real_directory(FindHandle* handle, const dirent* entry)
{
    unsigned char type = entry->d_type;
    struct stat info;
    bool have_info = false;
    if (type == DT_UNKNOWN) {
        if (fstatat(dirfd(handle->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        have_info = true;
        if (!S_ISDIR(info.st_mode)) return false;
    } else if (type != DT_DIR) {
        return false;
    }
    if (listed(handle->mount_names, entry->d_name)) return false;
    if (handle->compare_devices) {
        if (!have_info && fstatat(dirfd(handle->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (info.st_dev != handle->root_device) return false;
    }
    return true;
}

void release(FindHandle* handle)
{
    if (innermost == handle) {
        innermost = handle->outer;
    } else {
        for (FindHandle* h = innermost; h; h = h->outer)
            if (h->outer == handle) { h->outer = handle->outer; break; }
    }
    closedir(handle->dir);
    delete handle;
}

bool next_visible(FindHandle* handle, DirEntry* out)
{
    while (dirent* entry = readdir(handle->dir)) {
        const char* name = entry->d_name;
        bool self_or_parent = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (!self_or_parent && (name[0] == '.' || listed(handle->hidden_names, name))) continue;
        std::size_t length = std::strlen(name);
        if (length >= sizeof out->name) continue;
        std::memcpy(out->name, name, length + 1);
        out->attributes = self_or_parent || is_real_directory(handle, entry) ? file_directory : file_normal;
        return true;
    }
    return false;
}

}  // namespace

FindHandle* find_first(const char* pattern, unsigned /*attributes*/, DirEntry* entry)
{
    std::size_t length = std::strlen(pattern);
    if (length < 4 || std::strcmp(pattern + length - 4, "\\*.*") != 0 || length - 4 >= kaz_path_size) return nullptr;
    char directory[kaz_path_size];
    std::memcpy(directory, pattern, length - 4);
    directory[length - 4] = '\0';
    if (directory[0] == '\0' || (directory[1] == ':' && directory[2] == '\0')) std::strcat(directory, "\\");

    ResolvedPath where;
    if (!resolve_drive_path(directory, &where)) return nullptr;
    int fd = open_directory(where);
    if (fd < 0) return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return nullptr;
    }
    auto* handle = new FindHandle;
    handle->dir = dir;
    handle->drive = where.drive;
    handle->drive_path = where.drive_path;
    handle->hidden_names = read_hidden_names(fd);
    find_mount_names(handle, where);
    handle->outer = innermost;
    innermost = handle;
    if (!next_visible(handle, entry)) {
        release(handle);
        return nullptr;
    }
    return handle;
}

bool find_next(FindHandle* handle, DirEntry* entry)
{
    if (next_visible(handle, entry)) return true;
    release(handle);
    return false;
}
