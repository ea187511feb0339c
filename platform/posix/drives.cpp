// Drives on POSIX: KAZ_DRIVES maps letters to directory roots, and each drive
// keeps its own current directory inside the process.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "posix_internal.h"

namespace {

struct Drive {
    bool mapped = false;
    std::string root;        // canonical when the root exists; "" stands for "/"
    std::string cwd;         // drive-form, "" for the root
    std::vector<std::string> mounts;  // mount points strictly below root
    bool mounts_loaded = false;
    bool mount_table_read = false;
};

Drive drives[27];
int current_drive = 0;
bool start_inside_a_drive = false;
std::string bad_entry;

bool fits(std::size_t length) { return length < kaz_path_size; }

std::string strip_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path == "/" ? std::string() : path;
}

std::string canonical_root(const std::string& given)
{
    char real[PATH_MAX];
    if (realpath(given.c_str(), real)) return strip_trailing_slashes(real);
    return strip_trailing_slashes(given);
}

// Host path of the working directory, or "" when it cannot be read.
std::string working_directory()
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

// Is host path inside root (or the root itself)? Gives the part below it.
bool inside_root(const std::string& root, const std::string& path, std::string* below)
{
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() > root.size() && path[root.size()] != '/') return false;
    if (root.empty() && (path.empty() || path[0] != '/')) return false;
    *below = path.substr(root.size());
    return true;
}

std::string to_drive_form(const std::string& host_below)
{
    std::string out = host_below == "/" ? std::string() : host_below;
    for (char& c : out) if (c == '/') c = '\\';
    return out;
}

void set_start_drive(const std::vector<int>& order)
{
    const std::string here = working_directory();
    int best = 0;
    std::size_t best_length = 0;
    std::string best_below;
    for (int number : order) {
        std::string below;
        const std::string& root = drives[number].root;
        if (!here.empty() && inside_root(root, here, &below) && (best == 0 || root.size() > best_length)) {
            best = number;
            best_length = root.size();
            best_below = below;
        }
    }
    start_inside_a_drive = best != 0;
    if (best != 0) {
        current_drive = best;
        drives[best].cwd = to_drive_form(best_below);
    } else {
        current_drive = order.front();
    }
}

bool parse_entry(const std::string& entry, std::vector<int>* order)
{
    if (entry.size() < 3 || entry[1] != '=' || !std::isalpha(static_cast<unsigned char>(entry[0])) ||
        static_cast<unsigned char>(entry[0]) > 127)
        return false;
    if (entry[2] != '/') return false;
    int number = drive_number(entry[0]);
    if (drives[number].mapped) return false;
    if (!fits(entry.size())) return false;
    drives[number].mapped = true;
    drives[number].root = canonical_root(entry.substr(2));
    order->push_back(number);
    return true;
}

void load_mount_table(int drive)
{
    Drive& d = drives[drive];
    d.mounts_loaded = true;
    std::string text;
    int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    d.mount_table_read = fd >= 0;
    if (fd >= 0) read_and_close(fd, &text);
    for (const std::string& line : split_lines(text)) {
        // Fields: id parent major:minor root mount-point ...
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
        if (at == std::string::npos) continue;
        std::size_t end = line.find(' ', at + 1);
        std::string raw = line.substr(at + 1, end - at - 1);
        std::string point;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point += static_cast<char>(std::strtol(raw.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        std::string below;
        if (inside_root(d.root, point, &below) && below.size() > 1) d.mounts.push_back(point);
    }
}

}  // namespace

const char* load_drive_map()
{
    for (Drive& d : drives) d = Drive();
    current_drive = 0;
    std::vector<int> order;
    const char* map = std::getenv("KAZ_DRIVES");
    if (!map || !*map) {
        const char* home = std::getenv("HOME");
        drives[3].mapped = true;
        drives[3].root = canonical_root(home && *home ? home : "/");
        order.push_back(3);
    } else {
        std::string text = map;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            std::string entry = text.substr(start, end - start);
            if (!entry.empty() && !parse_entry(entry, &order)) {
                bad_entry = entry;
                for (Drive& d : drives) d = Drive();
                return bad_entry.c_str();
            }
            start = end + 1;
        }
        if (order.empty()) {
            bad_entry = text;
            return bad_entry.c_str();
        }
    }
    set_start_drive(order);
    return nullptr;
}

const char* drive_root(int drive)
{
    if (drive < 1 || drive > 26 || !drives[drive].mapped) return nullptr;
    return drives[drive].root.c_str();
}

bool mounts_below_root(int drive, const std::string** mounts, std::size_t* count)
{
    Drive& d = drives[drive];
    if (!d.mounts_loaded) load_mount_table(drive);
    *mounts = d.mounts.data();
    *count = d.mounts.size();
    return d.mount_table_read;
}

bool is_drive_form(const char* path)
{
    if (path[0] == '\\') return true;
    unsigned char c = static_cast<unsigned char>(path[0]);
    return c < 128 && std::isalpha(c) && path[1] == ':';
}

bool resolve_drive_path(const char* path, ResolvedPath* out)
{
    int drive = current_drive;
    const char* rest = path;
    if (path[0] != '\\' && path[0] && path[1] == ':') {
        drive = drive_number(path[0]);
        rest = path + 2;
    }
    if (!drive_root(drive)) return false;
    std::string joined;
    if (rest[0] == '\\') {
        joined = rest;
    } else {
        joined = drives[drive].cwd;
        if (rest[0]) joined += std::string("\\") + rest;
    }
    // Drop a trailing separator and check every name: a path never leaves its drive.
    while (!joined.empty() && (joined.back() == '\\' || joined.back() == '/')) joined.pop_back();
    std::string host = drives[drive].root;
    std::size_t at = 0;
    while (at < joined.size()) {
        if (joined[at] != '\\' && joined[at] != '/') return false;
        std::size_t end = joined.find_first_of("\\/", at + 1);
        if (end == std::string::npos) end = joined.size();
        std::string name = joined.substr(at + 1, end - at - 1);
        if (name.empty() || name == "." || name == "..") return false;
        host += '/';
        host += name;
        at = end;
    }
    if (host.empty()) host.push_back('/');
    if (!fits(joined.size()) || !fits(host.size())) return false;
    out->drive = drive;
    std::memcpy(out->drive_path, joined.c_str(), joined.size() + 1);
    for (char* c = out->drive_path; *c; ++c) if (*c == '/') *c = '\\';
    std::memcpy(out->host, host.c_str(), host.size() + 1);
    return true;
}

int get_current_drive() { return current_drive; }

void set_current_drive(int number)
{
    if (!drive_root(number)) return;
    Drive& d = drives[number];
    ResolvedPath where;
    std::string path = d.cwd.empty() ? std::string("\\") : d.cwd;
    path.insert(0, std::string(1, static_cast<char>('A' + number - 1)) + ":");
    if (resolve_drive_path(path.c_str(), &where) && chdir(where.host) == 0) {
        current_drive = number;
        return;
    }
    // The drive's directory has gone: the drive is still usable at its root.
    const char* root = d.root.empty() ? "/" : d.root.c_str();
    if (chdir(root) == 0) {
        d.cwd.clear();
        current_drive = number;
    }
}

bool change_directory(const char* path)
{
    ResolvedPath where;
    if (!resolve_drive_path(path, &where)) return false;
    if (where.drive == current_drive) {
        if (chdir(where.host) != 0) return false;
    } else {
        // Another drive: the process stays where it is; the directory must
        // exist and be searchable, which is what entering it needs.
        struct stat info;
        if (stat(where.host, &info) != 0 || !S_ISDIR(info.st_mode) || access(where.host, X_OK) != 0) return false;
    }
    drives[where.drive].cwd = where.drive_path;
    return true;
}

bool make_host_path(const char* path, char* out, std::size_t size)
{
    std::string host;
    if (is_drive_form(path)) {
        ResolvedPath where;
        if (!resolve_drive_path(path, &where)) return false;
        host = where.host;
    } else if (path[0] == '/') {
        host = path;
    } else {
        std::string here = working_directory();
        if (here.empty()) return false;
        host = here;
        if (host.back() != '/') host.push_back('/');
        host.append(path);
    }
    if (host.size() >= size) return false;
    std::memcpy(out, host.c_str(), host.size() + 1);
    return true;
}

bool get_current_directory(int drive, char* out, std::size_t size)
{
    if (!drive_root(drive) || drives[drive].cwd.size() >= size) return false;
    std::memcpy(out, drives[drive].cwd.c_str(), drives[drive].cwd.size() + 1);
    return true;
}

bool started_on_a_drive() { return start_inside_a_drive; }

bool host_working_directory(char* out, std::size_t size)
{
    const std::string here = working_directory();
    if (here.empty() || here.size() >= size) return false;
    std::memcpy(out, here.c_str(), here.size() + 1);
    return true;
}
