// The hidden attribute on POSIX: a name that begins with a period, or that
// its directory's .hidden file lists (the file managers' convention, one
// name a line). Hiding a file adds its name there; making it normal removes
// it. .hidden is replaced in one step with every other line kept, and only
// when it could be read: a .hidden that is a link, a FIFO, unreadable or too
// large is left exactly as it is.
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/files.h"
#include "posix.h"

namespace {

struct Place {
    std::string directory;  // host path of the containing directory
    std::string name;
};

Place place_of(const std::string& host_path)
{
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return {".", host_path};
    return {slash == 0 ? std::string("/") : host_path.substr(0, slash), host_path.substr(slash + 1)};
}

std::vector<std::string> lines_of(const std::string& text)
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

bool names(const std::string& line, const std::string& name)
{
    return line == name || (line.size() == name.size() + 1 && line.back() == '\r' && line.compare(0, name.size(), name) == 0);
}

// Written beside it and put in its place in one step, as every file the
// program writes; an abandoned one is removed as theirs are.
bool replace_file(const std::string& path, const std::string& text, mode_t mode)
{
    std::optional<TempFile> temp = TempFile::create_beside(path, static_cast<int>(mode));
    return temp && temp->write(text) && temp->publish(path);
}

mode_t mode_of(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
}

}  // namespace

AttributeChange set_file_attributes(const std::string& host_path, unsigned value)
{
    const Place place = place_of(host_path);
    struct stat info;
    if (place.name.empty() || lstat(host_path.c_str(), &info) != 0) return AttributeChange::no_such_file;
    const bool hide = (value & file_hidden) != 0;
    if (place.name[0] == '.') return hide ? AttributeChange::done : AttributeChange::failed;  // always hidden

    const std::string list_path = place.directory + "/.hidden";
    std::string text;
    // A link is never followed here: replacing it would replace the link
    // with a file and lose what it pointed to.
    const SmallFile found = read_small_file(AT_FDCWD, list_path.c_str(), hidden_list_limit, false, &text);
    if (found == SmallFile::unreadable) return AttributeChange::hidden_list_unreadable;
    const std::vector<std::string> lines = lines_of(text);
    bool listed = false;
    for (const std::string& line : lines) listed = listed || names(line, place.name);
    if (hide == listed) return AttributeChange::done;

    std::string result;
    for (const std::string& line : lines)
        if (hide || !names(line, place.name)) result += line + "\n";
    if (hide) result += place.name + "\n";
    if (!hide && result.empty())
        return unlink(list_path.c_str()) == 0 ? AttributeChange::done : AttributeChange::hidden_list_unwritable;
    const mode_t mode = found == SmallFile::read ? mode_of(list_path) : 0644;
    return replace_file(list_path, result, mode) ? AttributeChange::done : AttributeChange::hidden_list_unwritable;
}

int get_file_attributes(const std::string& host_path)
{
    const Place place = place_of(host_path);
    struct stat info;
    if (place.name.empty() || lstat(host_path.c_str(), &info) != 0) return -1;
    int attributes = S_ISDIR(info.st_mode) ? static_cast<int>(file_directory) : 0;
    if (place.name[0] == '.') return attributes | static_cast<int>(file_hidden);
    std::string text;
    if (read_small_file(AT_FDCWD, (place.directory + "/.hidden").c_str(), hidden_list_limit, true, &text) ==
        SmallFile::read)
        for (const std::string& line : lines_of(text))
            if (names(line, place.name)) return attributes | static_cast<int>(file_hidden);
    return attributes;
}
