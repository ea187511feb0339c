// The drive map: the text of KAZ_DRIVES, the drive a run starts on, and
// drive-form paths resolved on their drive, in the host's own separators,
// over real temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/drives.h"

namespace {

// A map of the given drives and roots, started in cwd.
DriveMap map_of(const std::vector<std::pair<char, std::string>>& roots, const std::string& cwd)
{
    DriveMap drives;
    for (const auto& [letter, root] : roots)
        drives.add(drive_number(letter), root, std::filesystem::canonical(root).string());
    drives.start_at({"", std::filesystem::canonical(cwd).string()});
    return drives;
}

TEST(DriveMapText, entries_and_the_default)
{
    using Entries = std::vector<DriveMapEntry>;
    auto entries = [](std::string_view text, std::string_view home) {
        auto parsed = parse_drive_map(text, home);
        Entries out = std::holds_alternative<Entries>(parsed) ? std::get<Entries>(parsed) : Entries();
        std::string joined;
        for (const DriveMapEntry& e : out) joined += std::string(1, static_cast<char>('@' + e.drive)) + "=" + e.root + ";";
        return joined;
    };
    EXPECT_EQ(entries("C=/a:D=/b/", "/h"), "C=/a;D=/b;");
    EXPECT_EQ(entries("C=/a//:D=/b///", "/h"), "C=/a;D=/b;");
    EXPECT_EQ(entries("d=/:", "/h"), "D=;");  // "" stands for the file system's root
    // No entries at all: one drive C at home, or at the root without a home.
    for (const char* none : {"", ":", "::"}) EXPECT_EQ(entries(none, "/home/ann"), "C=/home/ann;") << none;
    EXPECT_EQ(entries("", ""), "C=;");
    struct Bad {
        std::string text, entry;
    } bad[] = {{"C=/a:=/tmp", "=/tmp"}, {"C=/a:D=relative", "D=relative"}, {"C=/a:c=/b", "c=/b"},
               {"CD=/tmp", "CD=/tmp"},  {"7=/tmp", "7=/tmp"},               {"C/tmp", "C/tmp"}};
    for (const Bad& b : bad) {
        auto parsed = parse_drive_map(b.text, "/h");
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << b.text;
        EXPECT_EQ(std::get<std::string>(parsed), b.entry);
    }
}

TEST(DriveMapValue, start_drive_is_the_deepest_root_holding_the_working_directory)
{
    DriveFixture f;
    make_dirs(f.c, {"inner/deeper"});
    const std::string inner = host_path_of(f.c, "inner");
    const std::vector<std::pair<char, std::string>> roots = {{'C', f.c}, {'E', inner}, {'D', f.d}};
    DriveMap drives = map_of(roots, host_path_of(f.c, "inner/deeper"));
    EXPECT_EQ(drives.current(), 5);
    EXPECT_EQ(drives.directory(5), "\\deeper");
    EXPECT_TRUE(drives.started_on_a_drive());
    EXPECT_EQ(map_of(roots, f.c).current(), 3);
    // Outside every root: the first drive of the map, at its root. A root
    // holds only what lies below it, never a folder whose name begins with it.
    make_dirs(f.base.path, {"c2"});
    for (const std::string& outside : {f.home, host_path_of(f.base.path, "c2")}) {
        drives = map_of({{'D', f.d}, {'C', f.c}}, outside);
        EXPECT_EQ(drives.current(), 4) << outside;
        EXPECT_EQ(drives.directory(4), "") << outside;
        EXPECT_FALSE(drives.started_on_a_drive()) << outside;
    }
}

TEST(DriveMapValue, paths_resolve_on_their_drive_and_never_leave_it)
{
    DriveFixture f;
    make_dirs(f.c, {"GAMES/ID"});
    make_dirs(f.d, {"WORK"});
    DriveMap drives = map_of({{'C', f.c}, {'D', f.d}}, f.c);
    struct Case {
        int drive;
        const char* path;
        std::string host;  // "" when it must not resolve
    } cases[] = {
        {3, "\\dir.lst", host_path_of(f.c, "dir.lst")},
        {4, "\\WORK", host_path_of(f.d, "WORK")},
        {4, "\\", f.d},
        {3, "GAMES\\ID", host_path_of(f.c, "GAMES/ID")},
        {3, "\\GAMES/ID\\", host_path_of(f.c, "GAMES/ID")},
        {17, "\\x", ""},
        {3, "\\GAMES\\..\\..", ""},
        {3, "\\.\\x", ""},
        {3, "\\a\\\\b", ""},
        {0, "\\dir.lst", ""},
    };
    for (const Case& c : cases) {
        std::optional<ResolvedPath> where = drives.resolve(c.drive, c.path);
        EXPECT_EQ(where ? where->host : "", c.host) << c.drive << " " << c.path;
    }
    // Each drive keeps its own directory; changing another drive's leaves the current one.
    ASSERT_TRUE(change_directory(drives, 3, "\\GAMES\\ID"));
    ASSERT_TRUE(change_directory(drives, 4, "\\WORK"));
    EXPECT_EQ(drives.current(), 3);
    EXPECT_EQ(drives.directory(3), "\\GAMES\\ID");
    EXPECT_EQ(drives.directory(4), "\\WORK");
    EXPECT_FALSE(change_directory(drives, 3, "\\NONE"));
    EXPECT_EQ(drives.directory(3), "\\GAMES\\ID");
    EXPECT_TRUE(select_drive(drives, 4));
    EXPECT_FALSE(select_drive(drives, drive_number('q')));
    EXPECT_FALSE(select_drive(drives, drive_number('#')));
    EXPECT_EQ(drives.current(), 4);
    // A drive whose directory has gone is still usable, at its root.
    std::filesystem::remove(host_path_of(f.d, "WORK"));
    EXPECT_TRUE(select_drive(drives, 4));
    EXPECT_EQ(drives.directory(4), "");
}

TEST(DriveMapValue, drive_numbers_fold_only_a_to_z)
{
    EXPECT_EQ(drive_number('a'), 1);
    EXPECT_EQ(drive_number('D'), 4);
    EXPECT_EQ(drive_number('z'), 26);
    EXPECT_EQ(drive_number('1'), '1' - 64);
    EXPECT_EQ(drive_number('#'), '#' - 64);
}

}  // namespace
