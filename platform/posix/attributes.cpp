// The hidden attribute on POSIX: a name that begins with a period, or that
// its directory's .hidden file lists (the file managers' convention, one
// name a line). Hiding a file adds its name there; making it normal removes
// it. .hidden is replaced in one step and every other line in it is kept.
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

struct Place {
    std::string directory;  // host path of the containing directory
    std::string name;
};

bool split_host_path(const char* path, Place* place)
{
    char host[kaz_path_size];
    if (!make_host_path(path, host, sizeof host)) return false;
    const char* slash = std::strrchr(host, '/');
    place->directory = slash == host ? std::string("/") : std::string(host, static_cast<std::size_t>(slash - host));
    place->name = slash + 1;
    return !place->name.empty();
}

bool read_whole_file(const std::string& path, std::string* text, mode_t* mode)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) == 0) *mode = info.st_mode & 07777;
    return read_and_close(fd, text);
}

bool names(const std::string& line, const std::string& name)
{
    return line == name || (line.size() == name.size() + 1 && line.back() == '\r' && line.compare(0, name.size(), name) == 0);
}

bool replace_file(const std::string& path, const std::string& text, mode_t mode)
{
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool sound = fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (sound && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) sound = false;
        else done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) sound = false;
    if (sound && rename(name.data(), path.c_str()) != 0) sound = false;
    if (!sound) unlink(name.data());
    return sound;
}

}  // namespace

bool read_and_close(int fd, std::string* text)
{
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) text->append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return got == 0;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool set_file_attributes(const char* path, unsigned value)
{
    Place place;
    if (!split_host_path(path, &place)) return false;
    struct stat info;
    if (lstat((place.directory + "/" + place.name).c_str(), &info) != 0) return false;
    if (place.name[0] == '.') return (value & file_hidden) != 0;  // such a name is always hidden

    const std::string list_path = place.directory + "/.hidden";
    std::string text;
    mode_t mode = 0644;
    bool existed = read_whole_file(list_path, &text, &mode);
    std::vector<std::string> lines = split_lines(text);
    bool listed = false;
    for (const std::string& line : lines) listed = listed || names(line, place.name);

    const bool hide = (value & file_hidden) != 0;
    if (hide == listed) return true;
    std::string result;
    for (const std::string& line : lines)
        if (hide || !names(line, place.name)) result += line + "\n";
    if (hide) result += place.name + "\n";
    if (!hide && existed && result.empty()) return unlink(list_path.c_str()) == 0;
    return replace_file(list_path, result, mode);
}

int get_file_attributes(const char* path)
{
    Place place;
    if (!split_host_path(path, &place)) return -1;
    struct stat info;
    if (lstat((place.directory + "/" + place.name).c_str(), &info) != 0) return -1;
    int attributes = S_ISDIR(info.st_mode) ? static_cast<int>(file_directory) : 0;
    if (place.name[0] == '.') return attributes | static_cast<int>(file_hidden);
    std::string text;
    mode_t mode = 0;
    read_whole_file(place.directory + "/.hidden", &text, &mode);
    for (const std::string& line : split_lines(text))
        if (names(line, place.name)) return attributes | static_cast<int>(file_hidden);
    return attributes;
}
