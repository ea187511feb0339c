// Reading the directories of a drive, for the list compiler.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DriveMap;

// One reader serves one walk of one drive: it keeps what the walk reuses
// (the drive's mount points, open ancestors, buffers). It holds a bounded
// number of open directories whatever the depth of the tree.
class DirectoryReader {
public:
    DirectoryReader(const DriveMap& drives, int drive);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    enum class Result {
        listed,
        unreadable,            // the directory cannot be opened or read
        hidden_names_unknown,  // it has a .hidden that cannot be read: names holds every subdirectory
    };

    // The subdirectories of the directory at drive_path ("" for the root),
    // in the order the file system gives them: only real directories of the
    // drive's own file system (no links, no mount points of another file
    // system), and no hidden ones (the system's hidden attribute; on POSIX a
    // leading period or a line of the directory's .hidden).
    Result list(std::string_view drive_path, std::vector<std::string>& names);

private:
    struct State;
    std::unique_ptr<State> state_;
};
