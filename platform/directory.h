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
// walk reuses (the drive's mount points, buffers). The directories it keeps
// open for the walk stay within the process's open-file limit whatever the
// depth of the tree.
class DirectoryReader {
public:
    // readers_at_once: how many readers of the drive work at the same time,
    // each on its own thread; they share the process's open-file limit.
    DirectoryReader(const DriveMap& drives, int drive, std::size_t readers_at_once = 1);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // Another reader of the same walk, for another thread: it shares this
    // one's root, mount table, open directories and their budget (this one
    // was made for readers_at_once readers).
    std::unique_ptr<DirectoryReader> companion() const;

    // How many readers can work at once within the process's limits; at
    // least 1.
    static std::size_t most_at_once();

    // The length of the drive root's host path, in the units the host counts
    // a path in: a directory's host path is the root's followed by its drive
    // path.
    std::size_t root_units() const;

    enum class Result {
        listed,
        unreadable,            // the directory cannot be opened or read
        hidden_names_unknown,  // it has a .hidden that cannot be read: names holds every subdirectory
    };

    // A directory kept open after it was listed, so that the directories
    // below it open from it by their own names: an open by a path costs a
    // step a name, and a deep tree would cost a step a level for every
    // directory. Shared by whatever lists below it, on any reader of the
    // walk, and closed when the last holder lets go. Empty where none could
    // be kept (the open-file limit, or a platform that opens by whole paths).
    class Opened;
    using Kept = std::shared_ptr<const Opened>;

    // The subdirectories of the directory at drive_path ("" for the root),
    // in the order the file system gives them: only real directories of the
    // drive's own file system (no links, no mount points of another file
    // system), and no hidden ones (the system's hidden attribute; on POSIX a
    // leading period or a line of the directory's .hidden). Where the file
    // system's link counts show it, a subdirectory without subdirectories
    // of its own is marked as a leaf.
    //
    // from is the nearest directory above drive_path kept open (empty: the
    // root); with keep, the directory listed is kept open in *keep where the
    // limit allows, and *keep is left empty otherwise.
    Result list(std::string_view drive_path, Subdirectories& names, const Kept& from = {}, Kept* keep = nullptr);

private:
    struct Shared;  // what the readers of one walk share
    struct State;   // one reader's own
    explicit DirectoryReader(std::shared_ptr<Shared> shared);
    std::unique_ptr<State> state_;
};

// Whether the host opens a directory of this name (one name, in UTF-8) as
// that very directory, and not another one or a device. Windows drops a
// period or a blank at a name's end, takes a device's name (CON, NUL, COM1,
// also with an extension: "con.txt") for the device, and forbids control
// characters and \ / : * ? " < > |, though a network, WSL or Wine drive may
// serve such a name: a list line holding it would lead elsewhere. On POSIX
// every name is its own.
bool host_opens_as_named(std::string_view name);
