// Drives on POSIX: KAZ_DRIVES maps letters to directory roots.
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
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

// The working directory can lie deeper than PATH_MAX bytes (a shell reaches
// it one relative cd at a time); getcwd then needs a buffer of its own size.
std::string physical_working_directory()
{
    const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    return path ? std::string(path.get()) : std::string();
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
