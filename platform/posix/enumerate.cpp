// Directory enumeration on POSIX. Entries come straight from the directory
// stream: its entry type tells directories apart, and a stat is made only
// where the file system does not give the type. On Linux the raw entries
// are read with getdents64, which spares readdir's extra calls per
// directory; system calls are what a walk of a large drive costs.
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

namespace {

#if defined(__linux__)
constexpr bool raw_entries = true;
#else
constexpr bool raw_entries = false;
#endif

constexpr std::size_t entry_buffer_size = 32 * 1024;

}  // namespace

struct FindHandle {
    int fd = -1;
    DIR* dir = nullptr;                     // where getdents64 is not available
    std::vector<char> buffer;               // raw entries: [position, length) not yet returned
    std::size_t length = 0;
    std::size_t position = 0;
    bool exhausted = false;                 // the directory has no entries beyond the buffer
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
std::vector<FindHandle*> spare_handles;  // reused, so a walk allocates nothing per directory

struct RawEntry {
    const char* name;
    unsigned char type;
};

#if defined(__linux__)
ssize_t read_entries(int fd, char* into, std::size_t size)
{
    return getdents64(fd, into, size);
}
#else
ssize_t read_entries(int, char*, std::size_t) { return -1; }
#endif

// Fills the buffer from the start of the directory. A second read into the
// rest of the buffer tells whether the first one already held everything.
bool load_first_entries(FindHandle* h)
{
    h->buffer.resize(entry_buffer_size);
    ssize_t got = read_entries(h->fd, h->buffer.data(), h->buffer.size() / 2);
    if (got < 0) return false;
    h->length = static_cast<std::size_t>(got);
    ssize_t more = got == 0 ? 0 : read_entries(h->fd, h->buffer.data() + h->length, h->buffer.size() - h->length);
    if (more > 0) h->length += static_cast<std::size_t>(more);
    h->exhausted = more <= 0;
    h->position = 0;
    return true;
}

bool next_raw(FindHandle* h, RawEntry* out)
{
    if (!raw_entries) {
        dirent* entry = readdir(h->dir);
        if (!entry) return false;
        *out = {entry->d_name, entry->d_type};
        return true;
    }
    if (h->position >= h->length) {
        if (h->exhausted) return false;
        ssize_t got = read_entries(h->fd, h->buffer.data(), h->buffer.size());
        if (got <= 0) return false;
        h->length = static_cast<std::size_t>(got);
        h->position = 0;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(h->buffer.data() + h->position);
    h->position += entry->d_reclen;
    *out = {entry->d_name, entry->d_type};
    return true;
}

bool buffer_holds_name(const FindHandle* h, const char* name)
{
    for (std::size_t at = 0; at < h->length;) {
        const auto* entry = reinterpret_cast<const dirent64*>(h->buffer.data() + at);
        if (std::strcmp(entry->d_name, name) == 0) return true;
        at += entry->d_reclen;
    }
    return false;
}

// The names listed in a directory's .hidden file, one a line.
void read_hidden_names(FindHandle* h)
{
    h->hidden_names.clear();
    // When every entry is in the buffer already, a missing .hidden costs no call.
    if (raw_entries && h->exhausted && !buffer_holds_name(h, ".hidden")) return;
    int fd = openat(h->fd, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    std::string text;
    read_and_close(fd, &text);
    for (std::string& name : split_lines(text)) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) h->hidden_names.push_back(name);
    }
    std::sort(h->hidden_names.begin(), h->hidden_names.end());
}

bool listed(const std::vector<std::string>& names, const char* name)
{
    return !names.empty() && std::binary_search(names.begin(), names.end(), std::string(name));
}

// Opens the directory relative to the enumeration it was found in when it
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
            return openat(outer->fd, path + n + 1, flags);
    }
    return open(where.host, flags);
}

// Without a mount table, every directory entry is compared with the root's
// device instead, which costs a stat each.
void find_mount_names(FindHandle* h, const ResolvedPath& where)
{
    h->mount_names.clear();
    h->compare_devices = false;
    std::size_t count = 0;
    const std::string* mounts = nullptr;
    if (!mounts_below_root(where.drive, &mounts, &count)) {
        const char* root = drive_root(where.drive);
        struct stat info;
        h->compare_devices = stat(*root ? root : "/", &info) == 0;
        h->root_device = info.st_dev;
        return;
    }
    if (count == 0) return;
    std::string prefix = where.host;
    if (prefix.back() != '/') prefix.push_back('/');
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& point = mounts[i];
        if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0 &&
            point.find('/', prefix.size()) == std::string::npos)
            h->mount_names.push_back(point.substr(prefix.size()));
    }
    std::sort(h->mount_names.begin(), h->mount_names.end());
}

bool is_real_directory(FindHandle* h, const RawEntry& entry)
{
    struct stat info;
    bool have_info = false;
    if (entry.type == DT_UNKNOWN) {
        if (fstatat(h->fd, entry.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        have_info = true;
        if (!S_ISDIR(info.st_mode)) return false;
    } else if (entry.type != DT_DIR) {
        return false;
    }
    if (listed(h->mount_names, entry.name)) return false;
    if (h->compare_devices) {
        if (!have_info && fstatat(h->fd, entry.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (info.st_dev != h->root_device) return false;
    }
    return true;
}

void release(FindHandle* h)
{
    if (innermost == h) {
        innermost = h->outer;
    } else {
        for (FindHandle* other = innermost; other; other = other->outer)
            if (other->outer == h) {
                other->outer = h->outer;
                break;
            }
    }
    if (h->dir) closedir(h->dir);
    close(h->fd);
    h->dir = nullptr;
    h->fd = -1;
    spare_handles.push_back(h);
    // The walk is over when its outermost enumeration ends.
    if (!innermost) {
        for (FindHandle* spare : spare_handles) delete spare;
        spare_handles.clear();
    }
}

bool next_visible(FindHandle* h, DirEntry* out)
{
    RawEntry entry;
    while (next_raw(h, &entry)) {
        const char* name = entry.name;
        bool self_or_parent = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!self_or_parent && (name[0] == '.' || listed(h->hidden_names, name))) continue;
        std::size_t length = std::strlen(name);
        if (length >= sizeof out->name) continue;
        std::memcpy(out->name, name, length + 1);
        out->attributes = self_or_parent || is_real_directory(h, entry) ? file_directory : file_normal;
        return true;
    }
    return false;
}

FindHandle* new_handle()
{
    if (spare_handles.empty()) return new FindHandle;
    FindHandle* h = spare_handles.back();
    spare_handles.pop_back();
    return h;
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
    FindHandle* h = new_handle();
    h->fd = fd;
    bool readable;
    if (raw_entries) {
        readable = load_first_entries(h);
    } else {
        int own = dup(fd);
        h->dir = own >= 0 ? fdopendir(own) : nullptr;
        if (!h->dir && own >= 0) close(own);
        readable = h->dir != nullptr;
    }
    if (!readable) {
        if (h->dir) closedir(h->dir);
        h->dir = nullptr;
        close(fd);
        spare_handles.push_back(h);
        return nullptr;
    }
    h->drive = where.drive;
    h->drive_path = where.drive_path;
    read_hidden_names(h);
    find_mount_names(h, where);
    h->outer = innermost;
    innermost = h;
    if (!next_visible(h, entry)) {
        release(h);
        return nullptr;
    }
    return h;
}

bool find_next(FindHandle* handle, DirEntry* entry)
{
    if (next_visible(handle, entry)) return true;
    release(handle);
    return false;
}
