#include <algorithm>
#include <cctype>

#include "platform/directory.h"
#include "platform/drives.h"
#include "platform/limits.h"

char upper_letter(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

int drive_number(char letter) { return static_cast<unsigned char>(upper_letter(letter)) - 64; }

char drive_letter(int drive) { return static_cast<char>('A' + drive - 1); }

namespace {

bool valid(int drive) { return drive >= 1 && drive <= drive_count; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Is host path inside root (or the root itself)? Gives the drive path below it.
bool inside_root(std::string_view root, std::string_view path, std::string* below)
{
    if (path.empty() || path.substr(0, root.size()) != root) return false;
    std::string_view rest = path.substr(root.size());
    if (!rest.empty() && rest[0] != host_separator) return false;
    if (root.empty() && rest.empty()) return false;
    std::string drive_path(rest == std::string_view(&host_separator, 1) ? std::string_view() : rest);
    for (char& c : drive_path)
        if (c == host_separator) c = '\\';
    *below = std::move(drive_path);
    return true;
}

std::string without_trailing_slashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path == "/" ? std::string() : std::string(path);
}

const std::string no_text;

// Whether every name of a drive path is a real one for which also(name)
// holds. One pass over the bytes: a search asks it of the lines it matches,
// and the name index's writer of every line of a list.
template <typename Also>
bool every_name_real(std::string_view drive_path, Also also)
{
    while (!drive_path.empty() && is_separator(drive_path.back())) drive_path.remove_suffix(1);
    // Most paths hold backslashes only: their names are found by memchr.
    const bool slashes = drive_path.find('/') != std::string_view::npos;
    std::size_t at = 0;
    while (at < drive_path.size()) {
        if (!is_separator(drive_path[at])) return false;
        std::size_t end = at + 1;
        if (!slashes) end = std::min(drive_path.find('\\', end), drive_path.size());
        else while (end < drive_path.size() && !is_separator(drive_path[end])) ++end;
        const std::string_view name = drive_path.substr(at + 1, end - at - 1);
        if (name.empty() || name == "." || name == ".." || !also(name)) return false;
        at = end;
    }
    return true;
}

}  // namespace

bool stays_on_its_drive(std::string_view drive_path)
{
    return every_name_real(drive_path, [](std::string_view) { return true; });
}

bool leads_where_it_names(std::string_view drive_path) { return every_name_real(drive_path, host_opens_as_named); }

void DriveMap::add(int drive, std::string root, std::string canonical_root)
{
    Drive& d = table_[drive];
    d.mapped = true;
    d.root = std::move(root);
    d.canonical_root = std::move(canonical_root);
    order_.push_back(drive);
    if (current_ == 0) current_ = drive;
}

bool DriveMap::is_mapped(int drive) const { return valid(drive) && table_[drive].mapped; }

const std::string& DriveMap::root(int drive) const { return is_mapped(drive) ? table_[drive].root : no_text; }

const std::string& DriveMap::canonical_root(int drive) const
{
    return is_mapped(drive) ? table_[drive].canonical_root : no_text;
}

const std::string& DriveMap::directory(int drive) const { return is_mapped(drive) ? table_[drive].directory : no_text; }

void DriveMap::set_directory(int drive, std::string drive_path)
{
    if (is_mapped(drive)) table_[drive].directory = std::move(drive_path);
}

void DriveMap::start_at(const StartingPoint& here)
{
    start_ = here;
    int best = 0;
    std::size_t best_length = 0;
    std::string best_below;
    for (int drive : order_) {
        const Drive& d = table_[drive];
        std::string below;
        // The shell's own path first, so that a root reached through a link
        // keeps the form the user knows.
        const bool inside = inside_root(d.root, here.logical, &below) ||
                            inside_root(d.canonical_root, here.physical, &below);
        const std::size_t length = d.root.size();
        if (inside && (best == 0 || length > best_length)) {
            best = drive;
            best_length = length;
            best_below = below;
        }
    }
    started_on_a_drive_ = best != 0;
    if (best != 0) {
        current_ = best;
        table_[best].directory = best_below;
    } else if (!order_.empty()) {
        current_ = order_.front();
    }
}

std::optional<ResolvedPath> DriveMap::resolve(int drive, std::string_view path) const
{
    if (!is_mapped(drive)) return std::nullopt;
    std::string joined;
    if (!path.empty() && is_separator(path[0])) {
        joined = path;
    } else {
        joined = table_[drive].directory;
        if (!path.empty()) (joined += '\\') += path;
    }
    while (!joined.empty() && is_separator(joined.back())) joined.pop_back();
    // Every name is checked: a path never leaves its drive.
    if (!stays_on_its_drive(joined)) return std::nullopt;
    ResolvedPath out;
    out.drive = drive;
    out.drive_path = std::move(joined);
    for (char& c : out.drive_path)
        if (c == '/') c = '\\';
    out.host = host_path(drive, out.drive_path);
    if (out.drive_path.size() >= kaz_path_size || out.host.size() >= kaz_path_size) return std::nullopt;
    return out;
}

std::string DriveMap::host_path(int drive, std::string_view drive_path) const
{
    std::string host = root(drive);
    for (char c : drive_path) host += c == '\\' ? host_separator : c;
    // A root is written without its separator, except where it needs one:
    // the file system's own root, and a Windows drive ("C:" is not "C:\").
    if (drive_path.empty() && (host.empty() || host.back() == ':')) host += host_separator;
    return host;
}

std::variant<std::vector<DriveMapEntry>, std::string> parse_drive_map(std::string_view text, std::string_view home)
{
    std::vector<DriveMapEntry> entries;
    bool seen[drive_count + 1] = {};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        const unsigned char letter = static_cast<unsigned char>(entry[0]);
        const bool well_formed = entry.size() >= 3 && letter < 128 && std::isalpha(letter) && entry[1] == '=' &&
                                 entry[2] == '/' && entry.size() < kaz_path_size;
        if (!well_formed || seen[drive_number(entry[0])]) return std::string(entry);
        seen[drive_number(entry[0])] = true;
        entries.push_back({drive_number(entry[0]), without_trailing_slashes(entry.substr(2))});
    }
    if (entries.empty()) entries.push_back({3, without_trailing_slashes(home.empty() ? "/" : home)});
    return entries;
}

bool select_drive(DriveMap& drives, int drive)
{
    if (!drives.is_mapped(drive) || !directory_can_be_entered(drives.host_path(drive, ""))) return false;
    // The drive's directory has gone: the drive is still usable at its root.
    if (!directory_can_be_entered(drives.host_path(drive, drives.directory(drive)))) drives.set_directory(drive, "");
    drives.set_current(drive);
    return true;
}

bool change_directory(DriveMap& drives, int drive, std::string_view path)
{
    std::optional<ResolvedPath> where = drives.resolve(drive, path);
    if (!where || !directory_can_be_entered(where->host)) return false;
    drives.set_directory(where->drive, where->drive_path);
    return true;
}
