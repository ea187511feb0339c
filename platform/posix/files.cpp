// Files on POSIX. Every open is non-blocking until the file is known to be
// a regular one, so a FIFO or a device put in a file's place cannot stop the
// program.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

#include "platform_features.h"
#include "platform/files.h"
#include "platform/internal.h"
#include "platform/process.h"
#include "posix.h"

namespace {

int as_fd(std::intptr_t handle) { return static_cast<int>(handle); }

bool write_all(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

FileIdentity identity_of(const struct stat& info)
{
    auto nanoseconds = [](const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec; };
#if KAZ_HAVE_STAT_MTIM
    const struct timespec &modified = info.st_mtim, &changed = info.st_ctim;
#else
    const struct timespec &modified = info.st_mtimespec, &changed = info.st_ctimespec;  // macOS, the BSDs
#endif
    return FileIdentity{static_cast<long long>(info.st_size), nanoseconds(modified), nanoseconds(changed),
                        static_cast<unsigned long long>(info.st_ino)};
}

// Opens name (relative to dir_fd) only if it is a regular file; the
// descriptor is blocking again afterwards. The file's status goes to info.
int open_regular(int dir_fd, const char* name, int flags, struct stat* info = nullptr)
{
    int fd = openat(dir_fd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat own;
    if (!info) info = &own;
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Of the flags opened with only O_NONBLOCK is one that F_SETFL changes.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool ends_in_mark(int fd, const struct stat& info, std::string_view tag)
{
    const std::string mark = unfinished_mark(tag);
    if (info.st_size < static_cast<off_t>(mark.size())) return false;
    std::string last(mark.size(), '\0');
    const ssize_t got = pread(fd, last.data(), last.size(), info.st_size - static_cast<off_t>(mark.size()));
    return got == static_cast<ssize_t>(last.size()) && last == mark;
}

bool left_alone(int dir_fd, const char* name, time_t now, struct stat* info)
{
    return fstatat(dir_fd, name, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode) &&
           info->st_uid == geteuid() && info->st_nlink == 1 && now - info->st_mtime > abandoned_after_seconds;
}

// The unfinished files that killed runs left in folder: the user's own
// regular files, untouched for some minutes, that no run holds, whose name
// and last bytes both say what they are.
void remove_abandoned(const std::string& folder)
{
    DIR* entries = opendir(folder.c_str());
    if (!entries) return;
    const int dir_fd = dirfd(entries);
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        const std::optional<std::string_view> tag = unfinished_tag(entry->d_name);
        struct stat named;
        if (!tag || !left_alone(dir_fd, entry->d_name, now, &named)) continue;
        // Opened only once known to be a regular file: opening a device can act on it.
        const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened;
        const bool same = fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
        // A shared lock, which a file opened for reading can take on every
        // file system that has locks, and which the writer's lock keeps off.
        const bool unheld = same && (flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK);
        if (unheld && ends_in_mark(fd, opened, *tag)) unlinkat(dir_fd, entry->d_name, 0);
        ::close(fd);
    }
    closedir(entries);
}

}  // namespace

SmallFile read_small_file(int dir_fd, const char* name, std::size_t limit, bool follow_links, std::string* text)
{
    int fd = open_regular(dir_fd, name, O_RDONLY | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno == ENOENT ? SmallFile::missing : SmallFile::unreadable;
    struct stat info;
    bool complete = fstat(fd, &info) == 0 && static_cast<unsigned long long>(info.st_size) <= limit;
    text->clear();
    char chunk[4096];
    while (complete) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        text->append(chunk, static_cast<std::size_t>(got));
        complete = text->size() <= limit;
    }
    ::close(fd);
    return complete ? SmallFile::read : SmallFile::unreadable;
}

void open_missing_standard_streams()
{
    // One poll finds the closed ones (POLLNVAL) where a test of each would
    // take a call apiece.
    struct pollfd streams[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    const bool polled = poll(streams, 3, 0) >= 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        const bool closed = polled ? (streams[fd].revents & POLLNVAL) != 0 : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        if (!closed) continue;
        // The lowest free number, which is fd itself once those below it are open.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            ::close(null);
        }
    }
}

void erase_file(const char* path) { unlink(path); }

void empty_file(std::intptr_t handle)
{
    if (ftruncate(static_cast<int>(handle), 0) != 0) {}
}

std::optional<std::string> absolute_host_path(std::string_view path)
{
    if (path.starts_with('/')) return std::string(path);
    char here[4096];
    if (!getcwd(here, sizeof here)) return std::nullopt;
    std::string absolute = here;
    if (absolute.back() != '/') absolute += '/';
    return absolute.append(path);
}

std::optional<File> File::open(const std::string& host_path, Access access, FileIdentity* identity)
{
    struct stat info;
    int fd = open_regular(AT_FDCWD, host_path.c_str(), access == Access::read ? O_RDONLY : O_RDWR, &info);
    if (fd < 0) return std::nullopt;
    if (identity) *identity = identity_of(info);
    return File(fd);
}

std::optional<std::size_t> File::read(std::span<char> into)
{
    for (;;) {
        ssize_t got = ::read(as_fd(handle_), into.data(), into.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::nullopt;
    }
}

std::optional<std::size_t> File::read_at(long long offset, std::span<char> into)
{
    for (;;) {
        ssize_t got = ::pread(as_fd(handle_), into.data(), into.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::nullopt;
    }
}

std::optional<FileIdentity> identity_of_handle(std::intptr_t handle)
{
    struct stat info;
    if (fstat(as_fd(handle), &info) != 0) return std::nullopt;
    return identity_of(info);
}

bool File::write(std::string_view bytes) { return write_all(as_fd(handle_), bytes); }

std::optional<long long> File::seek_end()
{
    off_t end = lseek(as_fd(handle_), 0, SEEK_END);
    if (end < 0) return std::nullopt;
    return static_cast<long long>(end);
}

bool File::seek(long long offset) { return lseek(as_fd(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0; }

// An advisory lock of the whole file: only runs that take it wait on it.
// The close releases it.
bool File::lock_for_rewrite()
{
    int taken;
    do taken = flock(as_fd(handle_), LOCK_EX);
    while (taken != 0 && errno == EINTR);
    locked_ = taken == 0;
    return locked_;
}

bool File::close()
{
    if (handle_ < 0) return true;
    const bool closed = ::close(as_fd(handle_)) == 0;
    handle_ = -1;
    locked_ = false;
    return closed;
}

std::optional<TempFile> TempFile::create_beside(const std::string& host_path, int posix_mode)
{
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    remove_abandoned(slash == 0 ? std::string("/") : host_path.substr(0, slash));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tag;
        std::string name = host_path.substr(0, slash + 1) + new_unfinished_name(host_path.substr(slash + 1), tag);
        int fd;
        {
            SignalHold hold;  // registered for removal before any signal can end the run
            fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) register_temp_file(name.c_str());
        }
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::nullopt;
        // Held until the close: a later run never takes it for abandoned.
        flock(fd, LOCK_EX | LOCK_NB);
        // Made private; it gets the mode asked for, or the one a new file
        // would have. A file system without modes (FAT through FUSE) refuses
        // one: the mode does not matter there.
        if (posix_mode < 0) {
            const mode_t mask = umask(0);
            umask(mask);
            posix_mode = static_cast<int>(0666 & ~mask);
        }
        static_cast<void>(fchmod(fd, static_cast<mode_t>(posix_mode)));
        TempFile file(fd, std::move(name), unfinished_mark(tag));
        if (!file.begin()) return std::nullopt;
        return std::optional<TempFile>(std::move(file));
    }
    return std::nullopt;
}

bool close_handle(std::intptr_t handle) { return ::close(as_fd(handle)) == 0; }

bool write_to_handle(std::intptr_t handle, std::string_view bytes) { return write_all(as_fd(handle), bytes); }

bool write_to_handle_at(std::intptr_t handle, long long offset, std::string_view bytes)
{
    return lseek(as_fd(handle), static_cast<off_t>(offset), SEEK_SET) >= 0 && write_all(as_fd(handle), bytes);
}

bool resize_handle(std::intptr_t handle, long long size)
{
    return ftruncate(as_fd(handle), static_cast<off_t>(size)) == 0;
}

bool random_bytes(std::span<unsigned char> bytes) { return getentropy(bytes.data(), bytes.size()) == 0; }

bool rename_over(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }
