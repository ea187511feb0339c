// Drives on POSIX: KAZ_DRIVES maps letters to directory roots.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/drives.h"

namespace {

std::string canonical(const std::string& root)
{
    char real[PATH_MAX];
    if (!realpath(root.empty() ? "/" : root.c_str(), real)) return root;
    std::string path = real;
    return path == "/" ? std::string() : path;
}

// The path of the working directory found by walking up from it a name at
// a time, each directory's name being the entry of its parent that is the
// same file. "" where a directory on the way cannot be read.
std::string walked_working_directory()
{
    std::vector<std::string> names;
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat at;
    if (here < 0 || fstat(here, &at) != 0) {
        if (here >= 0) close(here);
        return {};
    }
    for (;;) {
        const int parent = openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(here);
        here = parent;
        struct stat up;
        if (here < 0 || fstat(here, &up) != 0) break;
        if (up.st_dev == at.st_dev && up.st_ino == at.st_ino) {  // the root is its own parent
            close(here);
            std::string path;
            for (auto name = names.rbegin(); name != names.rend(); ++name) path.append("/").append(*name);
            return path.empty() ? std::string("/") : path;
        }
        const int listed = dup(here);
        DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
        if (!entries) {
            if (listed >= 0) close(listed);
            break;
        }
        bool found = false;
        while (const dirent* entry = readdir(entries)) {
            struct stat named;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
                fstatat(here, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (named.st_dev == at.st_dev && named.st_ino == at.st_ino) {
                names.emplace_back(entry->d_name);
                found = true;
                break;
            }
        }
        closedir(entries);
        if (!found) break;
        at = up;
    }
    if (here >= 0) close(here);
    return {};
}

// The working directory can lie deeper than PATH_MAX bytes (a shell reaches
// it one relative cd at a time): getcwd is given buffers of growing size,
// and where it gives up on the length itself (Linux's own call does past a
// page; glibc then walks up by itself, musl does not), the path is walked.
std::string physical_working_directory()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        if (errno != ERANGE || buffer.size() >= (std::size_t{1} << 24)) break;
        buffer.resize(buffer.size() * 2);
    }
    return errno == ERANGE || errno == ENAMETOOLONG ? walked_working_directory() : std::string();
}

#ifdef O_PATH
constexpr int passing_through = O_PATH | O_DIRECTORY | O_CLOEXEC;  // no read permission needed
#else
constexpr int passing_through = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// stat() of an absolute path of any length: a path of PATH_MAX bytes or more
// is followed a piece at a time, each piece shorter than that, from the
// directory the pieces before it reached.
bool stat_any_length(std::string_view path, struct stat* info)
{
    int at = AT_FDCWD;
    bool found = false;
    for (;;) {
        if (path.size() < PATH_MAX) {
            found = fstatat(at, std::string(path).c_str(), info, 0) == 0;
            break;
        }
        const std::size_t cut = path.rfind('/', PATH_MAX - 1);
        if (cut == 0 || cut == std::string_view::npos) break;  // one name longer than any path
        const int next = openat(at, std::string(path.substr(0, cut)).c_str(), passing_through);
        if (at != AT_FDCWD) close(at);
        at = next;
        if (at < 0) return false;
        // The rest is read from there: slashes that began it would make it absolute.
        path.remove_prefix(cut);
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        if (path.empty()) path = ".";
    }
    if (at != AT_FDCWD) close(at);
    return found;
}

bool plain_absolute(const std::string& path)
{
    if (path.empty() || path[0] != '/') return false;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at + 1);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(at + 1, end - at - 1);
        if (name == "." || name == "..") return false;
        at = end;
    }
    return true;
}

// The shell's PWD is where its own "cd .." starts: kept when it names the
// working directory (reached through a link, say), or when that directory
// has been removed and PWD is the only name left for it.
std::string logical_working_directory()
{
    const char* pwd = std::getenv("PWD");
    if (!pwd || !plain_absolute(pwd)) return {};
    struct stat here, named;
    if (stat(".", &here) != 0) return {};
    if (stat_any_length(pwd, &named)) return named.st_dev == here.st_dev && named.st_ino == here.st_ino ? pwd : "";
    return here.st_nlink == 0 ? pwd : "";
}

}  // namespace

std::variant<DriveMap, std::string> load_drive_map()
{
    const char* text = std::getenv("KAZ_DRIVES");
    const char* home = std::getenv("HOME");
    auto parsed = parse_drive_map(text ? text : "", home ? home : "");
    if (auto* bad = std::get_if<std::string>(&parsed)) return *bad;
    DriveMap drives;
    for (const DriveMapEntry& entry : std::get<std::vector<DriveMapEntry>>(parsed))
        drives.add(entry.drive, entry.root, canonical(entry.root));
    drives.start_at({logical_working_directory(), physical_working_directory()});
    return drives;
}

// "path/." resolves only through a directory that may be entered, and then
// names that directory: one call tells both. A path with no room for the
// two bytes asks twice.
bool directory_can_be_entered(const std::string& host_path)
{
    if (host_path.empty()) return false;
    if (host_path.size() + 2 < PATH_MAX) return access((host_path + "/.").c_str(), X_OK) == 0;
    struct stat info;
    return stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(host_path.c_str(), X_OK) == 0;
}

bool pattern_matches_one_entry(const std::string&) { return false; }
