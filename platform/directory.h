// Reading the directories of a drive, for the list compiler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DriveMap;

// The subdirectories of one directory, in the order the file system gives
// them, their names in one block of text: a listing costs a few
// allocations, not one per name.
class Subdirectories {
public:
    void clear()
    {
        text_.clear();
        entries_.clear();
    }
    // A leaf is known to have no subdirectories of its own, so a walk need
    // not open it.
    void add(std::string_view name, bool leaf = false)
    {
        text_.append(name);
        entries_.push_back({static_cast<std::uint32_t>(text_.size()), leaf});
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view name(std::size_t i) const
    {
        const std::uint32_t start = i ? entries_[i - 1].end : 0;
        return std::string_view(text_).substr(start, entries_[i].end - start);
    }
    bool is_leaf(std::size_t i) const { return entries_[i].leaf; }
    // Keeps the names for which keep(name) is true, in their order.
    template <typename Keep>
    void keep_only(Keep keep)
    {
        std::string text;
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < size(); ++i)
            if (keep(name(i))) {
                text.append(name(i));
                entries.push_back({static_cast<std::uint32_t>(text.size()), entries_[i].leaf});
            }
        text_.swap(text);
        entries_.swap(entries);
    }
    // The heap memory the listing holds.
    std::size_t bytes() const { return text_.capacity() + entries_.capacity() * sizeof(Entry); }

private:
    struct Entry {
        std::uint32_t end;  // where the name ends in text_
        bool leaf;
    };
    std::string text_;
    std::vector<Entry> entries_;
};

// One reader serves one walk of one drive on one thread: it keeps what the
// walk reuses (the drive's mount points, open ancestors, buffers). It holds a
// bounded number of open directories whatever the depth of the tree.
class DirectoryReader {
public:
    // readers_at_once: how many readers of the drive work at the same time,
    // each on its own thread; they share the process's open-file limit.
    DirectoryReader(const DriveMap& drives, int drive, std::size_t readers_at_once = 1);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // How many readers can work at once within the process's limits; at
    // least 1.
    static std::size_t most_at_once();

    enum class Result {
        listed,
        unreadable,            // the directory cannot be opened or read
        hidden_names_unknown,  // it has a .hidden that cannot be read: names holds every subdirectory
    };

    // The subdirectories of the directory at drive_path ("" for the root),
    // in the order the file system gives them: only real directories of the
    // drive's own file system (no links, no mount points of another file
    // system), and no hidden ones (the system's hidden attribute; on POSIX a
    // leading period or a line of the directory's .hidden). Where the file
    // system's link counts show it, a subdirectory without subdirectories
    // of its own is marked as a leaf.
    Result list(std::string_view drive_path, Subdirectories& names);

private:
    struct State;
    std::unique_ptr<State> state_;
};
