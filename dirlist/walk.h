// The walk of a drive's directories, shared by the walk on one thread and the
// walk whose directories other threads read ahead of it, and its two seams:
// where a directory's listing is read (DirectorySource) and where the walk
// takes it from (Listings). The tests run the walk and the read-ahead over
// tables of trees through them, without a disk.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "dirlist/dirlist.h"
#include "platform/directory.h"

// Where the walk reads a directory's subdirectories: the drive's
// DirectoryReader (walk_drive), or in the tests a table of trees.
class DirectorySource {
public:
    virtual ~DirectorySource() = default;
    // As DirectoryReader::root_units and DirectoryReader::list; a source is
    // used by one thread at a time.
    virtual std::size_t root_units() const = 0;
    virtual DirectoryReader::Result list(std::string_view drive_path, Subdirectories& names,
                                         const DirectoryReader::Kept& from, DirectoryReader::Kept* keep) = 0;
};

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
// drive root's host path (DirectorySource::root_units).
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

// What the directories read ahead of the walk may hold at most, besides one
// listing a thread (read_ahead.cpp says why so much).
inline constexpr std::size_t read_ahead_budget = 1024 * 1024;

// The Listings of a walk whose directories other threads read ahead of it:
// sources holds one source a thread, the first for the walk's own thread;
// each of the others is read on a thread of its own, until the Listings
// is destroyed. A thread that cannot be started leaves its share to the
// others and to the walk.
std::unique_ptr<Listings> reading_ahead(std::span<DirectorySource* const> sources);

// walk_drive with other threads reading ahead, through reading_ahead.
int walk_reading_ahead(std::span<DirectorySource* const> sources, ListWriter& writer,
                       WalkReport* report = nullptr);
