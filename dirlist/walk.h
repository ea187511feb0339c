// The walk of a drive's directories, shared by the walk on one thread and the
// walk whose directories other threads read ahead of it.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "dirlist/dirlist.h"
#include "platform/directory.h"

// Where the walk takes each directory's subdirectories from. The walk enters
// directories in its own order, depth first, and leaves each once it has
// walked everything below it.
class Listings {
public:
    virtual ~Listings() = default;
    // The subdirectories of the directory at path, which the walk enters
    // now; adds to left_out those that must be left out unseen.
    virtual const Subdirectories& enter(std::string_view path, int& left_out) = 0;
    // The walk is done with the directory it entered last.
    virtual void leave() = 0;
};

// walk_directories over any Listings; root_units is the length of the
// drive root's host path (DirectoryReader::root_units).
int walk_listings(Listings& listings, ListWriter& writer, PathBuffer& path, std::size_t root_units,
                  WalkReport* report = nullptr);

// What the walk does with subdirectory i of the directory at drive path
// path. Whoever reads ahead must enter exactly the directories the walk will.
enum class Step { pass_by, leave_out, list, list_and_enter };
Step step_for(std::string_view path, const Subdirectories& names, std::size_t i, std::size_t root_units);

// A directory whose .hidden cannot be read has all its subdirectories left
// out rather than let a hidden one in: empties names and returns how many
// were left out.
int leave_out_unknown_hidden(DirectoryReader::Result result, Subdirectories& names);

// walk_drive with other threads reading ahead: readers holds one reader a
// thread, the first for the walk's own thread.
int walk_reading_ahead(std::span<const std::unique_ptr<DirectoryReader>> readers, ListWriter& writer,
                       WalkReport* report = nullptr);
