// The list's format: which lines a search may choose at all. Plain tables,
// no disk and no process, so that the same rows run in every build.
#include <gtest/gtest.h>

#include <string>

#include "listformat/list_format.h"

namespace {

using namespace std::string_literals;

// Lines a list not written by kaz may hold (written by hand, or by another
// build on a shared drive). A line is a candidate exactly when a jump can
// reach the directory it names, and no other.
TEST(ListLines, a_line_may_be_chosen_only_where_it_leads_where_it_names)
{
    const struct Case {
        std::string line;
        bool chosen;
    } cases[] = {
        {"\\Work\\secret", true},
        {"\\", true},                    // the drive's root
        {"\\Work\\", true},              // a backslash at the end names the same directory
        {"\\a.b\\...\\.x\\x.", true},    // periods inside names are names
        {"Work\\secret", false},         // no backslash first
        {"", false},
        {"\\a\0b"s, false},              // a NUL
        {"\\" + std::string(5000, 'a'), false},  // longer than any path
        // A name that is empty, "." or ".." leads elsewhere than the line names.
        {"\\..\\outside", false},
        {"\\a\\..\\..\\b", false},
        {"\\a\\..", false},
        {"\\.\\secret", false},
        {"\\a\\.", false},
        {"\\x\\\\secret", false},
        {"\\\\x", false},
        {"\\w/../../secret", false},     // a slash separates names too
        {"\\w/./x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(may_be_chosen(c.line), c.chosen) << "'" << c.line << "'";
}

}  // namespace
