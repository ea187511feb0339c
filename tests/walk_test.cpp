// The walk and its read-ahead over tables of trees, without a disk: the
// walk's order and its left-out counts through a Listings of its own, the
// read-ahead's list and reads whatever the threads, and its budget while the
// walk stands still. The disk's side of a walk is dirlist_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dirlist/walk.h"
#include "platform/limits.h"

namespace {

// A drive as a table: each directory, by its path below the root with
// slashes ("A/B"), after its parent in the order its parent lists it.
struct Tree {
    std::vector<std::string> directories;
    std::set<std::string> hidden_unknown = {};  // drive paths ("\A") whose .hidden cannot be read
    std::set<std::string> unreadable = {};      // drive paths that cannot be read
    bool leaves_known = true;  // a subdirectory without subdirectories is marked a leaf, as link counts show
    std::size_t padding = 0;   // each listing holds a period name this long first, which the walk passes by
};

// The listings of a tree, by drive path ("" for the root).
class TreeTable {
public:
    struct Listing {
        Subdirectories names;
        DirectoryReader::Result result = DirectoryReader::Result::listed;
    };

    explicit TreeTable(const Tree& tree)
    {
        std::map<std::string, std::vector<std::string>> names{{"", {}}};
        for (const std::string& relative : tree.directories) {
            std::string parent;
            std::size_t at = 0;
            for (std::size_t slash; (slash = relative.find('/', at)) != std::string::npos; at = slash + 1)
                parent.append(1, '\\').append(relative, at, slash - at);
            if (!names.contains(parent)) ADD_FAILURE() << relative << " comes before its parent";
            std::vector<std::string>& siblings = names[parent];
            const std::string name = relative.substr(at);
            if (std::find(siblings.begin(), siblings.end(), name) == siblings.end()) siblings.push_back(name);
            names.try_emplace(parent + "\\" + name);
        }
        for (const auto& [path, subdirectories] : names) {
            Listing& listing = listings_[path];
            if (tree.unreadable.contains(path)) {
                listing.result = DirectoryReader::Result::unreadable;
                continue;
            }
            if (tree.hidden_unknown.contains(path)) listing.result = DirectoryReader::Result::hidden_names_unknown;
            if (tree.padding > 0) {
                std::string pad(tree.padding, 'p');
                pad[0] = '.';
                listing.names.add(pad);
            }
            for (const std::string& name : subdirectories)
                listing.names.add(name, tree.leaves_known && names[path + "\\" + name].empty());
        }
    }

    // What a reader would give for the directory at path.
    DirectoryReader::Result list(std::string_view path, Subdirectories& names) const
    {
        const auto found = listings_.find(std::string(path));
        if (found == listings_.end()) {
            ADD_FAILURE() << "the walk read a directory the tree does not hold: " << path;
            names.clear();
            return DirectoryReader::Result::unreadable;
        }
        names = found->second.names;
        return found->second.result;
    }

private:
    std::map<std::string, Listing> listings_;
};

// A reader of the table for one thread, counting what it read.
class TableSource final : public DirectorySource {
public:
    explicit TableSource(const TreeTable& table, std::size_t root_units = 3) : table_(table), root_units_(root_units) {}
    std::function<void()> after_each_read;  // called on the reading thread
    std::map<std::string, int> reads;       // this source's own: one thread uses it

    std::size_t root_units() const override { return root_units_; }
    DirectoryReader::Result list(std::string_view path, Subdirectories& names, const DirectoryReader::Kept&,
                                 DirectoryReader::Kept* keep) override
    {
        if (keep) keep->reset();
        const DirectoryReader::Result result = table_.list(path, names);
        ++reads[std::string(path)];
        if (after_each_read) after_each_read();
        return result;
    }

private:
    const TreeTable& table_;
    std::size_t root_units_;
};

// The table as a Listings, checking that the walk enters each directory
// from its parent and leaves it again, in order.
class TableListings final : public Listings {
public:
    explicit TableListings(const TreeTable& table) : table_(table) {}
    std::vector<std::string> entered;

    const Subdirectories& enter(std::string_view path, int& left_out) override
    {
        if (!open_.empty()) {
            EXPECT_EQ(path.substr(0, path.rfind('\\')), open_.back()) << "entered out of order";
        }
        entered.emplace_back(path);
        open_.emplace_back(path);
        Subdirectories& names = listings_.emplace_back();
        left_out += leave_out_unknown_hidden(table_.list(path, names), names);
        return names;
    }
    void leave() override
    {
        open_.pop_back();
        listings_.pop_back();
    }
    bool all_left() const { return open_.empty(); }

private:
    const TreeTable& table_;
    std::vector<std::string> open_;
    std::deque<Subdirectories> listings_;  // a deque: a new level never moves the others
};

struct Walked {
    std::string list;
    int left_out = 0;
};

// The lines a walk writes, through the list writer, into a string.
Walked walk_with(const std::function<int(ListWriter&)>& walk)
{
    Walked walked;
    ListWriter writer([&walked](std::string_view bytes) { return walked.list.append(bytes), true; });
    walked.left_out = walk(writer);
    EXPECT_TRUE(writer.flush());
    return walked;
}

Walked walk_on_one_thread(const TreeTable& table, std::size_t root_units = 3)
{
    TableSource source(table, root_units);
    return walk_with([&](ListWriter& writer) {
        PathBuffer path;
        return walk_directories(source, writer, path);
    });
}

// The first directory a walk left out, as "\\folder\\name (why)", or the
// folder whose .hidden cannot be read and how many it had; "" for none.
std::string described(const FirstLeftOut& first)
{
    switch (first.why) {
        case FirstLeftOut::Why::none: return "";
        case FirstLeftOut::Why::name: return first.folder + "\\" + first.name + " (name)";
        case FirstLeftOut::Why::path_too_long: return first.folder + "\\" + first.name + " (path)";
        case FirstLeftOut::Why::hidden_names_unknown: return first.folder + " (" + std::to_string(first.count) + " unknown)";
    }
    return "?";
}

std::string lines(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths) text += path + "\r\n";
    return text;
}

TEST(Walk, each_directory_is_listed_before_its_subdirectories_and_what_a_line_cannot_carry_is_counted)
{
    // A name that just fits at the root, and whose subdirectory's path fits
    // no line (a walk's own "\*.*" keeps room after every path).
    const std::string longest(kaz_path_units - 7, 'n');
    struct Case {
        const char* what;
        Tree tree;
        std::vector<std::string> listed;
        int left_out;
        std::size_t root_units = 3;
        std::string first_left_out = "";
    } cases[] = {
        {"depth first", {{"A", "A/B", "A/B/C", "Work"}}, {"\\A", "\\A\\B", "\\A\\B\\C", "\\Work"}, 0},
        {"in the order the file system gives", {{"Zeta", "Alpha", "Zeta/b", "Zeta/a"}},
         {"\\Zeta", "\\Zeta\\b", "\\Zeta\\a", "\\Alpha"}, 0},
        {"period names are passed by with their subtrees, uncounted", {{".config", ".config/x", "Shown", "Shown/.git"}},
         {"\\Shown"}, 0},
        {"a name no line can carry is left out with its subtree", {{"bad\rname", "bad\rname/x", "end\x1Amark", "ok"}},
         {"\\ok"}, 2, 3, "\\bad\rname (name)"},
        {"a path too long for a line is left out, never cut", {{longest, longest + "/abcd", longest + "/abcd/x"}},
         {"\\" + longest}, 1, 3, "\\" + longest + "\\abcd (path)"},
        {"a path the host cannot take below its root is left out", {{"ab", "abcdefghij", "abcdefghij/x"}}, {"\\ab"}, 1,
         kaz_path_units - 10, "\\abcdefghij (path)"},
        {"a directory whose .hidden cannot be read has its subdirectories left out",
         {{"Mixed", "Mixed/Secret", "Mixed/Open", "Mixed/Open/x", "After", "After/end\x1Amark"}, {"\\Mixed"}},
         {"\\Mixed", "\\After"}, 3, 3, "\\Mixed (2 unknown)"},
        {"an unreadable directory is listed, not walked, not counted",
         {{"Locked", "Locked/inside", "Open"}, {}, {"\\Locked"}}, {"\\Locked", "\\Open"}, 0},
    };
    for (const Case& c : cases) {
        const TreeTable table(c.tree);
        TableListings listings(table);
        WalkReport report;
        const Walked walked = walk_with([&](ListWriter& writer) {
            PathBuffer path;
            return walk_listings(listings, writer, path, c.root_units, &report);
        });
        EXPECT_EQ(walked.list, lines(c.listed)) << c.what;
        EXPECT_EQ(walked.left_out, c.left_out) << c.what;
        EXPECT_EQ(described(report.first_left_out), c.first_left_out) << c.what;
        EXPECT_TRUE(listings.all_left()) << c.what;
    }
}

TEST(Walk, a_leaf_is_listed_without_being_entered)
{
    for (const bool leaves_known : {true, false}) {
        const TreeTable table(Tree{{"A", "A/B", "C"}, {}, {}, leaves_known});
        TableListings listings(table);
        const Walked walked = walk_with([&](ListWriter& writer) {
            PathBuffer path;
            return walk_listings(listings, writer, path, 3);
        });
        EXPECT_EQ(walked.list, lines({"\\A", "\\A\\B", "\\C"}));
        const std::vector<std::string> entered =
            leaves_known ? std::vector<std::string>{"", "\\A"} : std::vector<std::string>{"", "\\A", "\\A\\B", "\\C"};
        EXPECT_EQ(listings.entered, entered) << leaves_known;
    }
}

// "d7". (Written so, not as "d" + to_string(7): GCC 12 warns there, wrongly.)
std::string numbered(const char* prefix, int number)
{
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// Trees of many shapes, with names of every kind the walk decides on.
std::vector<Tree> varied_trees()
{
    std::vector<Tree> trees;
    Tree random_tree;
    std::minstd_rand random(11);
    std::vector<std::string> made = {"R"};
    random_tree.directories.push_back("R");
    for (int i = 0; i < 3000; ++i) {
        std::string name = numbered("d", i);
        if (i % 97 == 0) name = "." + name;
        if (i % 89 == 0) name += "\r";
        made.push_back(made[random() % made.size()] + "/" + name);
        random_tree.directories.push_back(made.back());
    }
    for (int i = 41; i < 3000; i += 41) {
        std::string drive_path;
        for (char c : made[static_cast<std::size_t>(i)]) drive_path += c == '/' ? '\\' : c;
        (i % 2 ? random_tree.hidden_unknown : random_tree.unreadable).insert("\\" + drive_path);
    }
    trees.push_back(random_tree);
    random_tree.leaves_known = false;
    trees.push_back(random_tree);
    // Six hundred side by side, each with subdirectories: their places in
    // the walk's order take more than a byte.
    Tree broad;
    for (int i = 0; i < 600; ++i)
        for (const char* below : {"", "/x", "/x/y", "/z"})
            broad.directories.push_back(numbered("b", i) + below);
    trees.push_back(broad);
    // Chains, the first deeper than a path can be.
    Tree deep;
    std::string chain = "c";
    for (std::size_t depth = 0; depth < kaz_path_units / 2 + 10; ++depth, chain += "/c")
        deep.directories.push_back(chain);
    for (int i = 0; i < 12; ++i) {
        std::string other = std::to_string(i);
        for (int depth = 0; depth < 60; ++depth, other += "/o") deep.directories.push_back(other);
    }
    trees.push_back(deep);
    return trees;
}

TEST(Walk, reading_ahead_gives_the_one_thread_walk_and_reads_each_directory_once_whatever_the_threads)
{
    for (const Tree& tree : varied_trees()) {
        const TreeTable table(tree);
        TableSource alone(table);
        WalkReport alone_report;
        const Walked one_thread = walk_with([&](ListWriter& writer) {
            PathBuffer path;
            return walk_directories(alone, writer, path, &alone_report);
        });
        for (const std::size_t threads : {2, 3, 8}) {
            std::deque<TableSource> sources;
            std::vector<DirectorySource*> pointers;
            for (std::size_t i = 0; i < threads; ++i) pointers.push_back(&sources.emplace_back(table));
            WalkReport report;
            const Walked walked =
                walk_with([&](ListWriter& writer) { return walk_reading_ahead(pointers, writer, &report); });
            EXPECT_TRUE(walked.list == one_thread.list) << threads << " threads";
            EXPECT_EQ(walked.left_out, one_thread.left_out) << threads << " threads";
            EXPECT_EQ(described(report.first_left_out), described(alone_report.first_left_out)) << threads << " threads";
            std::map<std::string, int> reads;
            for (const TableSource& source : sources)
                for (const auto& [path, count] : source.reads) reads[path] += count;
            EXPECT_TRUE(reads == alone.reads) << threads << " threads: every directory the walk enters, once";
        }
    }
}

// The walk as the read-ahead's caller, counting the directories it has
// entered, and standing still before it enters its second one until
// stand_still returns.
class StandingWalk final : public Listings {
public:
    StandingWalk(Listings& inner, std::atomic<std::size_t>& entered, std::function<void()> stand_still)
        : inner_(inner), entered_(entered), stand_still_(std::move(stand_still))
    {
    }

    const Subdirectories& enter(std::string_view path, int& left_out) override
    {
        if (entered_ == 1) stand_still_();
        const Subdirectories& names = inner_.enter(path, left_out);
        ++entered_;
        return names;
    }
    void leave() override { inner_.leave(); }

private:
    Listings& inner_;
    std::atomic<std::size_t>& entered_;
    std::function<void()> stand_still_;
};

TEST(Walk, reading_ahead_holds_no_more_than_its_budget_and_a_listing_a_thread_while_the_walk_stands)
{
    // Each listing a quarter of the budget: while the walk stands, the threads
    // stop after a few, not after all.
    Tree tree;
    for (int i = 0; i < 64; ++i) {
        tree.directories.push_back(numbered("D", i));
        tree.directories.push_back(numbered("D", i) + "/leaf");
    }
    tree.padding = read_ahead_budget / 4;
    const TreeTable table(tree);
    constexpr std::size_t to_read = 1 + 64;  // the root and each D; a leaf is not read
    constexpr std::size_t threads = 4;
    const std::size_t most_ahead = read_ahead_budget / tree.padding + threads + 1;

    // most_seen: the most directories read that the walk had not entered.
    std::atomic<std::size_t> read{0}, entered{0}, most_seen{0};
    std::deque<TableSource> sources;
    std::vector<DirectorySource*> pointers;
    for (std::size_t i = 0; i < threads; ++i) {
        TableSource& source = sources.emplace_back(table);
        source.after_each_read = [&] {
            const std::size_t ahead = ++read - entered;
            for (std::size_t seen = most_seen; ahead > seen && !most_seen.compare_exchange_weak(seen, ahead);) continue;
        };
        pointers.push_back(&source);
    }
    const std::unique_ptr<Listings> reading = reading_ahead(pointers);
    // The threads are given time to read all they may; past the bound they
    // would read on to the end of the tree.
    StandingWalk walk(*reading, entered, [&] {
        for (int waited = 0; waited < 300 && read < to_read; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const Walked walked = walk_with([&](ListWriter& writer) {
        PathBuffer path;
        return walk_listings(walk, writer, path, 3);
    });
    EXPECT_LE(most_seen.load(), most_ahead);
    EXPECT_EQ(walked.list, walk_on_one_thread(table).list);  // and the walk, which never waits for room, ends
}

}  // namespace
