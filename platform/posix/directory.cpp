// Reading a drive's directories on POSIX. Entries come straight from the
// directory stream: its entry type tells directories apart, and a stat is
// made only where the file system does not give the type. On Linux the raw
// entries are read with getdents64, which spares readdir's extra calls;
// system calls are what a walk of a large drive costs.
//
// Each directory is read whole and closed again unless it is kept as an
// ancestor for opening its children relative to it. At most a few ancestors
// are kept; deeper directories are opened relative to the deepest one kept,
// so the walk needs a bounded number of descriptors at any depth.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/directory.h"
#include "platform/drives.h"
#include "posix.h"

namespace {

#if defined(__linux__)
constexpr bool raw_entries = true;
ssize_t read_entries(int fd, char* into, std::size_t size) { return getdents64(fd, into, size); }
#else
constexpr bool raw_entries = false;
ssize_t read_entries(int, char*, std::size_t) { return -1; }
#endif

constexpr std::size_t entry_buffer_size = 32 * 1024;
// Open ancestors kept at most, besides the root; fewer when the process
// may open only a few files.
constexpr std::size_t most_kept_ancestors = 16;

std::size_t ancestors_to_keep()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most_kept_ancestors;
    // The standard streams, the root, the directory being read, its .hidden
    // and the list, with room to spare.
    const rlim_t spare = limit.rlim_cur > 10 ? (limit.rlim_cur - 10) / 2 : 0;
    return spare < most_kept_ancestors ? static_cast<std::size_t>(spare) : most_kept_ancestors;
}

bool out_of_descriptors() { return errno == EMFILE || errno == ENFILE; }

struct Ancestor {
    std::string drive_path;
    int fd;
};

struct Entry {
    const char* name;
    unsigned char type;
};

bool is_self_or_parent(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Is ancestor (a drive path) the same as path or above it?
bool holds(const std::string& ancestor, std::string_view path)
{
    return path.substr(0, ancestor.size()) == ancestor && (path.size() == ancestor.size() || path[ancestor.size()] == '\\');
}

std::string host_form(std::string_view drive_path)
{
    std::string relative(drive_path);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

// Mount points strictly below a root, as drive paths. False when the host
// has no mount table to read.
bool read_mount_points(const std::string& canonical_root, std::vector<std::string>* points)
{
    std::string text;
    if (read_small_file(AT_FDCWD, "/proc/self/mountinfo", 64 << 20, true, &text) != SmallFile::read) return false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Fields: id parent major:minor root mount-point ...
        std::size_t field = 0;
        for (int skipped = 0; skipped < 4 && field != std::string::npos; ++skipped) field = line.find(' ', field + 1);
        if (field == std::string::npos) continue;
        const std::size_t field_end = line.find(' ', field + 1);
        const std::string raw = line.substr(field + 1, field_end - field - 1);
        std::string point;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point += static_cast<char>(std::strtol(raw.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        if (point.size() > canonical_root.size() + 1 && point.compare(0, canonical_root.size(), canonical_root) == 0 &&
            point[canonical_root.size()] == '/') {
            std::string below = point.substr(canonical_root.size());
            std::replace(below.begin(), below.end(), '/', '\\');
            points->push_back(below);
        }
    }
    std::sort(points->begin(), points->end());
    return true;
}

}  // namespace

struct DirectoryReader::State {
    int root_fd = -1;
    std::vector<Ancestor> ancestors;    // a chain from the root down, each holding the next
    std::size_t keep = ancestors_to_keep();
    std::vector<std::string> mount_points;
    bool compare_devices = false;       // no mount table: compare st_dev instead
    dev_t root_device = 0;
    std::vector<char> buffer = std::vector<char>(entry_buffer_size);
    std::vector<std::string> hidden_names;
    std::string child;                  // scratch for mount point tests

    ~State()
    {
        drop_ancestors();
        if (root_fd >= 0) close(root_fd);
    }

    // Opens the directory at drive_path relative to the deepest kept
    // ancestor that holds it, dropping the ones that do not.
    void drop_ancestors()
    {
        for (const Ancestor& a : ancestors) close(a.fd);
        ancestors.clear();
    }

    // When the process has run out of descriptors, the kept ancestors are
    // given back and the open is tried once more.
    int open_directory(std::string_view drive_path)
    {
        int fd = open_below_an_ancestor(drive_path);
        if (fd < 0 && out_of_descriptors() && !ancestors.empty()) {
            drop_ancestors();
            fd = open_below_an_ancestor(drive_path);
        }
        return fd;
    }

    int open_below_an_ancestor(std::string_view drive_path)
    {
        while (!ancestors.empty() && !holds(ancestors.back().drive_path, drive_path)) {
            close(ancestors.back().fd);
            ancestors.pop_back();
        }
        int base = root_fd;
        std::size_t base_length = 0;
        if (!ancestors.empty()) {
            base = ancestors.back().fd;
            base_length = ancestors.back().drive_path.size();
        }
        std::string relative = drive_path.size() > base_length ? host_form(drive_path.substr(base_length + 1)) : ".";
        return openat(base, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    bool is_mount_point(std::string_view drive_path, const char* name)
    {
        if (mount_points.empty()) return false;
        child.assign(drive_path);
        child += '\\';
        child += name;
        return std::binary_search(mount_points.begin(), mount_points.end(), child);
    }

    bool is_real_directory(int fd, std::string_view drive_path, const Entry& entry)
    {
        struct stat info;
        bool have_info = false;
        if (entry.type == DT_UNKNOWN) {
            if (fstatat(fd, entry.name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return false;
            have_info = true;
        } else if (entry.type != DT_DIR) {
            return false;
        }
        if (is_mount_point(drive_path, entry.name)) return false;
        if (compare_devices) {
            if (!have_info && fstatat(fd, entry.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
            if (info.st_dev != root_device) return false;
        }
        return true;
    }

    // Calls take(entry) for every entry of the open directory; false on a read error.
    template <typename Take>
    bool for_each_entry(int fd, Take take)
    {
        if (!raw_entries) {
            int own = dup(fd);
            DIR* dir = own >= 0 ? fdopendir(own) : nullptr;
            if (!dir) {
                if (own >= 0) close(own);
                return false;
            }
            errno = 0;
            while (dirent* e = readdir(dir)) take(Entry{e->d_name, e->d_type});
            const bool written_whole = errno == 0;
            closedir(dir);
            return written_whole;
        }
        for (;;) {
            ssize_t got = read_entries(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return true;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                const auto* e = reinterpret_cast<const dirent64*>(buffer.data() + at);
                take(Entry{e->d_name, e->d_type});
                at += e->d_reclen;
            }
        }
    }

    // The names a directory's .hidden lists; false when it exists but
    // cannot be read, which must never let a hidden name through.
    bool read_hidden_names(int fd)
    {
        hidden_names.clear();
        std::string text;
        SmallFile found = read_small_file(fd, ".hidden", hidden_list_limit, true, &text);
        if (found == SmallFile::unreadable && out_of_descriptors() && !ancestors.empty()) {
            drop_ancestors();
            found = read_small_file(fd, ".hidden", hidden_list_limit, true, &text);
        }
        if (found != SmallFile::read) return false;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string name = text.substr(at, end - at);
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) hidden_names.push_back(std::move(name));
            at = end + 1;
        }
        std::sort(hidden_names.begin(), hidden_names.end());
        return true;
    }
};

DirectoryReader::DirectoryReader(const DriveMap& drives, int drive) : state_(std::make_unique<State>())
{
    const std::string root = drives.host_path(drive, "");
    state_->root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!read_mount_points(drives.canonical_root(drive), &state_->mount_points)) {
        struct stat info;
        state_->compare_devices = stat(root.c_str(), &info) == 0;
        state_->root_device = info.st_dev;
    }
}

DirectoryReader::~DirectoryReader() = default;

DirectoryReader::Result DirectoryReader::list(std::string_view drive_path, std::vector<std::string>& names)
{
    names.clear();
    State& s = *state_;
    if (s.root_fd < 0) return Result::unreadable;
    const int fd = s.open_directory(drive_path);
    if (fd < 0) return Result::unreadable;
    bool has_hidden_list = false;
    const bool read = s.for_each_entry(fd, [&](const Entry& entry) {
        if (std::strcmp(entry.name, ".hidden") == 0) has_hidden_list = true;
        // A leading period is the hidden attribute here.
        if (entry.name[0] == '.' || is_self_or_parent(entry.name)) return;
        if (s.is_real_directory(fd, drive_path, entry)) names.emplace_back(entry.name);
    });
    Result result = read ? Result::listed : Result::unreadable;
    if (read && has_hidden_list && !names.empty()) {
        if (!s.read_hidden_names(fd)) {
            result = Result::hidden_names_unknown;
        } else if (!s.hidden_names.empty()) {
            std::erase_if(names, [&](const std::string& name) {
                return std::binary_search(s.hidden_names.begin(), s.hidden_names.end(), name);
            });
        }
    }
    if (read && s.ancestors.size() < s.keep && !drive_path.empty()) {
        s.ancestors.push_back({std::string(drive_path), fd});
    } else {
        close(fd);
    }
    return result;
}
