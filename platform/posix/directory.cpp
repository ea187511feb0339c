// Reading a drive's directories on POSIX. Entries come straight from the
// directory stream: its entry type tells directories apart, and a stat is
// made only where the file system does not give the type, where the mount
// table is missing, or where it tells leaves apart. Where the system has
// getdents64 (Linux; musl names it getdents) the raw entries are read with
// it, which spares readdir's extra calls; system calls are what a walk of a large drive
// costs. Elsewhere (macOS, the BSDs) readdir reads them.
//
// Leaves: on the file systems that count a directory's links as 2 plus its
// subdirectories, one stat of a subdirectory from its parent shows whether it
// has subdirectories of its own. A leaf (most directories of a home) then
// needs no open, no read and no close at all, and no .hidden, which can only
// hide subdirectories. Which file systems count so is asked of each drive's
// root as the walk starts, by the type Linux's statfs gives; where the system
// names no such types, as on macOS, no directory is taken for a leaf. (APFS
// and HFS+ count every entry, files too, and a network or FUSE file system
// counts as it likes.)
//
// Each directory is read whole and closed again unless the walk keeps it open
// to open its subdirectories from it by their names alone: the kernel looks a
// path up a name at a time, so opening every directory of a deep tree by its
// path from the root would cost the depth for each. How many stay open is
// bounded by the open-file limit, shared by every reader of the walk; past
// it, a directory opens from the nearest one kept, by a path of a few names.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform_features.h"
#if KAZ_HAVE_FILE_SYSTEM_MAGIC
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include "platform/directory.h"
#include "platform/drives.h"
#include "platform/limits.h"
#include "posix.h"

namespace {

// The directory's raw entries, as many as fit, or -1.
#if KAZ_HAVE_GETDENTS64
constexpr bool raw_entries = true;
using RawEntry = struct dirent64;
ssize_t read_raw_entries(int fd, char* into, std::size_t size) { return getdents64(fd, into, size); }
#elif KAZ_HAVE_GETDENTS
constexpr bool raw_entries = true;
using RawEntry = struct dirent;
ssize_t read_raw_entries(int fd, char* into, std::size_t size)
{
    return getdents(fd, reinterpret_cast<RawEntry*>(into), size);
}
#else
constexpr bool raw_entries = false;
#endif

#if defined(AT_NO_AUTOMOUNT)
constexpr int no_automount = AT_NO_AUTOMOUNT;
#else
constexpr int no_automount = 0;
#endif

constexpr std::size_t entry_buffer_size = 32 * 1024;

// The standard streams, the list and its name index, the mount table and
// the root's .hidden while it is replaced, with room to spare.
constexpr rlim_t reserved_descriptors = 11;
// What one reader holds at the least: the directory being read and its
// .hidden, and a share of the root.
constexpr rlim_t descriptors_a_reader_needs = 3;
// The deepest a directory can lie: every level costs a backslash and a
// character of a path.
constexpr std::size_t deepest_level = kaz_path_size / 2;

// The soft open-file limit, or nullopt when there is none.
std::optional<rlim_t> open_files_limit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return limit.rlim_cur;
}

// How many directories the readers of a walk may keep open between them.
std::size_t directories_to_keep(std::size_t readers_at_once)
{
    const std::optional<rlim_t> limit = open_files_limit();
    if (!limit) return deepest_level * readers_at_once;
    const rlim_t needed = reserved_descriptors + descriptors_a_reader_needs * readers_at_once;
    return *limit > needed ? static_cast<std::size_t>(*limit - needed) : 0;
}

// Whether the file system of the open directory counts a directory's links
// as 2 plus its subdirectories. ext2/3/4 (which shows 1 for a directory whose
// count has overflowed), XFS and tmpfs do; btrfs shows 1 always, overlayfs
// and the network file systems cannot be relied on, and anything unknown is
// walked without the shortcut.
bool link_counts_show_subdirectories(int fd)
{
#if KAZ_HAVE_FILE_SYSTEM_MAGIC
    // ext2, ext3 and ext4 share one number.
    struct statfs info;
    if (fstatfs(fd, &info) != 0) return false;
    const unsigned long type = static_cast<unsigned long>(info.f_type);
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == TMPFS_MAGIC;
#else
    (void)fd;
    return false;
#endif
}

struct Entry {
    const char* name;
    unsigned char type;
};

bool is_self_or_parent(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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

// What the readers of one walk share: the root, what is known of the drive,
// and the budget of directories they may keep open.
struct DirectoryReader::Shared {
    int root_fd = -1;
    std::size_t root_units = 0;
    std::vector<std::string> mount_points;
    bool compare_devices = false;  // no mount table: compare st_dev instead
    // The root's file system shows leaves. Every directory walked is on the
    // root's device (another one is another file system, left out), so one
    // look at the root serves the whole walk.
    bool leaves_known = false;
    dev_t root_device = 0;
    // Directories that may still be kept open, and at which depths: every
    // level while the budget covers the deepest tree, else every keep_every-th
    // level, so that even then no open takes more than a few names.
    std::atomic<std::ptrdiff_t> may_keep{0};
    std::size_t keep_every = 1;

    ~Shared()
    {
        if (root_fd >= 0) close(root_fd);
    }
};

class DirectoryReader::Opened {
public:
    Opened(std::shared_ptr<Shared> shared, int fd, std::size_t path_length)
        : shared_(std::move(shared)), fd_(fd), path_length_(path_length)
    {
    }
    ~Opened()
    {
        close(fd_);
        shared_->may_keep.fetch_add(1, std::memory_order_relaxed);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    int fd() const { return fd_; }
    // The length of the drive path of the directory it is.
    std::size_t path_length() const { return path_length_; }

private:
    std::shared_ptr<Shared> shared_;
    int fd_;
    std::size_t path_length_;
};

struct DirectoryReader::State {
    std::shared_ptr<Shared> shared;
    std::vector<char> buffer = std::vector<char>(raw_entries ? entry_buffer_size : 0);
    std::vector<std::string> hidden_names;
    std::string child;     // scratch for mount point tests
    std::string relative;  // scratch for the path an open takes

    // Opens the directory at drive_path from the kept directory from (the
    // root when there is none): by the names below it alone.
    int open_directory(std::string_view drive_path, const Kept& from)
    {
        const int base = from ? from->fd() : shared->root_fd;
        const std::size_t base_length = from ? from->path_length() : 0;
        if (drive_path.size() > base_length) {
            relative.assign(drive_path.substr(base_length + 1));
            std::replace(relative.begin(), relative.end(), '\\', '/');
        } else {
            relative.assign(1, '.');
        }
        return openat(base, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    // Whether the directory at drive_path may be kept open: at a depth the
    // budget keeps, and while it lasts.
    bool may_keep(std::string_view drive_path)
    {
        const auto depth = static_cast<std::size_t>(std::count(drive_path.begin(), drive_path.end(), '\\'));
        if (depth % shared->keep_every != 0) return false;
        if (shared->may_keep.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
        shared->may_keep.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    bool is_mount_point(std::string_view drive_path, const char* name)
    {
        if (shared->mount_points.empty()) return false;
        child.assign(drive_path);
        child += '\\';
        child += name;
        return std::binary_search(shared->mount_points.begin(), shared->mount_points.end(), child);
    }

    enum class Kind { other, directory, leaf };

    // What an entry of the open directory fd at drive_path is to the walk.
    // The mount table comes first, so that a mount point (an automounter's
    // among them) is never looked at.
    Kind classify(int fd, std::string_view drive_path, const Entry& entry)
    {
        const Shared& s = *shared;
        if (entry.type != DT_UNKNOWN && entry.type != DT_DIR) return Kind::other;
        if (is_mount_point(drive_path, entry.name)) return Kind::other;
        if (entry.type == DT_DIR && !s.compare_devices && !s.leaves_known) return Kind::directory;
        struct stat info;
        if (fstatat(fd, entry.name, &info, AT_SYMLINK_NOFOLLOW | no_automount) != 0) {
            // Without the type, or without the mount table, an entry that
            // cannot be looked at is not taken for a directory of the drive.
            return entry.type == DT_UNKNOWN || s.compare_devices ? Kind::other : Kind::directory;
        }
        if (!S_ISDIR(info.st_mode)) return Kind::other;
        // Where every directory is looked at, another device is another file
        // system, mounted there whether the mount table knows it or not.
        if ((s.compare_devices || s.leaves_known) && info.st_dev != s.root_device) return Kind::other;
        return s.leaves_known && info.st_nlink == 2 ? Kind::leaf : Kind::directory;
    }

    // Calls take(entry) for every entry of the open directory; false on a read error.
    template <typename Take>
    bool for_each_entry(int fd, Take take)
    {
#if KAZ_HAVE_GETDENTS64 || KAZ_HAVE_GETDENTS
        for (;;) {
            ssize_t got = read_raw_entries(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) return true;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                const auto* e = reinterpret_cast<const RawEntry*>(buffer.data() + at);
                take(Entry{e->d_name, e->d_type});
                at += e->d_reclen;
            }
        }
#else
        // The stream takes the descriptor for its own and closes it: it gets
        // a copy, since the walk may keep the directory open.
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
#endif
    }

    // The names a directory's .hidden lists; false when it exists but
    // cannot be read, which must never let a hidden name through.
    bool read_hidden_names(int fd)
    {
        hidden_names.clear();
        std::string text;
        if (read_small_file(fd, ".hidden", hidden_list_limit, true, &text) != SmallFile::read) return false;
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

DirectoryReader::DirectoryReader(std::shared_ptr<Shared> shared) : state_(std::make_unique<State>())
{
    state_->shared = std::move(shared);
}

DirectoryReader::DirectoryReader(const DriveMap& drives, int drive, std::size_t readers_at_once)
    : DirectoryReader(std::make_shared<Shared>())
{
    Shared& s = *state_->shared;
    const std::string root = drives.host_path(drive, "");
    s.root_units = root.size();
    s.root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    const bool root_known = s.root_fd >= 0 && fstat(s.root_fd, &info) == 0;
    if (root_known) s.root_device = info.st_dev;
    s.compare_devices = !read_mount_points(drives.canonical_root(drive), &s.mount_points) && root_known;
    s.leaves_known = root_known && link_counts_show_subdirectories(s.root_fd);
    const std::size_t budget = directories_to_keep(readers_at_once);
    s.may_keep = static_cast<std::ptrdiff_t>(budget);
    s.keep_every = budget == 0 ? deepest_level + 1 : (deepest_level + budget - 1) / budget;
}

DirectoryReader::~DirectoryReader() = default;

std::unique_ptr<DirectoryReader> DirectoryReader::companion() const
{
    return std::unique_ptr<DirectoryReader>(new DirectoryReader(state_->shared));
}

std::size_t DirectoryReader::most_at_once()
{
    const std::optional<rlim_t> limit = open_files_limit();
    if (!limit) return static_cast<std::size_t>(-1);
    const rlim_t readers = *limit > reserved_descriptors ? (*limit - reserved_descriptors) / descriptors_a_reader_needs : 0;
    return readers > 1 ? static_cast<std::size_t>(readers) : 1;
}

std::size_t DirectoryReader::root_units() const { return state_->shared->root_units; }

DirectoryReader::Result DirectoryReader::list(std::string_view drive_path, Subdirectories& names, const Kept& from,
                                              Kept* keep)
{
    names.clear();
    if (keep) keep->reset();
    State& s = *state_;
    if (s.shared->root_fd < 0) return Result::unreadable;
    const int fd = s.open_directory(drive_path, from);
    if (fd < 0) return Result::unreadable;
    bool has_hidden_list = false;
    bool has_inner = false;  // a subdirectory that is no leaf: the walk will open it from here
    const bool read = s.for_each_entry(fd, [&](const Entry& entry) {
        if (std::strcmp(entry.name, ".hidden") == 0) has_hidden_list = true;
        // A leading period is the hidden attribute here.
        if (entry.name[0] == '.' || is_self_or_parent(entry.name)) return;
        const State::Kind kind = s.classify(fd, drive_path, entry);
        if (kind == State::Kind::directory) has_inner = true;
        if (kind != State::Kind::other) names.add(entry.name, kind == State::Kind::leaf);
    });
    Result result = read ? Result::listed : Result::unreadable;
    if (read && has_hidden_list && !names.empty()) {
        if (!s.read_hidden_names(fd)) {
            result = Result::hidden_names_unknown;
        } else if (!s.hidden_names.empty()) {
            names.keep_only([&](std::string_view name) {
                return !std::binary_search(s.hidden_names.begin(), s.hidden_names.end(), name);
            });
        }
    }
    if (keep && result == Result::listed && has_inner && !drive_path.empty() && s.may_keep(drive_path)) {
        *keep = std::make_shared<const Opened>(s.shared, fd, drive_path.size());
    } else {
        close(fd);
    }
    return result;
}

bool host_opens_as_named(std::string_view) { return host_opens_every_name_as_named; }
