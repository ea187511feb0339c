// The list's format: which lines a search may choose at all. Plain tables,
// no disk and no process, so that the same rows run in every build, each
// with what its platform expects.
#include <gtest/gtest.h>

#include <string>

#include "listformat/list_format.h"
#include "platform/limits.h"

namespace {

using namespace std::string_literals;

constexpr bool on_windows = host_separator == '\\';

// Lines a list not written by this build may hold (written by hand, or by
// another platform's build on a shared drive). A line is a candidate exactly
// when a jump can reach the directory it names, and no other.
TEST(ListLines, a_line_may_be_chosen_only_where_it_leads_where_it_names)
{
    const struct Case {
        std::string line;
        bool on_posix;
        bool on_windows;
    } cases[] = {
        {"\\Work\\secret", true, true},
        {"\\", true, true},              // the drive's root
        {"\\Work\\", true, true},        // a backslash at the end names the same directory
        {"\\a.b\\.x", true, true},       // periods inside names are names
        {"Work\\secret", false, false},  // no backslash first
        {"", false, false},
        {"\\a\0b"s, false, false},                      // a NUL
        {"\\" + std::string(5000, 'a'), false, false},  // longer than any path
        // A name that is empty, "." or ".." leads elsewhere than the line names.
        {"\\..\\outside", false, false},
        {"\\a\\..\\..\\b", false, false},
        {"\\a\\..", false, false},
        {"\\.\\secret", false, false},
        {"\\a\\.", false, false},
        {"\\x\\\\secret", false, false},
        {"\\\\x", false, false},
        {"\\w/../../secret", false, false},  // a slash separates names too
        {"\\w/./x", false, false},
        // Names Windows opens as another directory or as a device: ordinary
        // names on POSIX, which its build writes as they are.
        {"\\P\\Uniq.\\Sub", true, false},  // would enter \P\Uniq\Sub
        {"\\P\\Uniq.\\", true, false},
        {"\\P\\Uniq.", true, false},
        {"\\P\\Uniq \\Sub", true, false},
        {"\\Dev\\a..", true, false},
        {"\\Dev\\...", true, false},
        {"\\Dev\\con.", true, false},
        {"\\Dev\\CON ", true, false},
        {"\\Dev\\NUL.tar.", true, false},
        {"\\Dev\\nul.tar", true, false},
        {"\\Dev\\Prn .d", true, false},
        {"\\Dev\\aux", true, false},
        {"\\Dev\\COM1", true, false},
        {"\\Dev\\lpt9.txt", true, false},
        {"\\Dev\\COM\xC2\xB2", true, false},  // COM with a superscript two
        {"\\Dev\\conin$", true, false},
        {"\\Dev\\CONOUT$\\x", true, false},
        {"\\Dev\\a|b", true, false},
        {"\\Dev\\a<b", true, false},
        {"\\Dev\\a>b", true, false},
        {"\\Dev\\a*b", true, false},
        {"\\Dev\\a?b", true, false},
        {"\\Dev\\a:b", true, false},
        {"\\Dev\\a\"b", true, false},
        {"\\Dev\\a\tb", true, false},
        {"\\Dev\\t\rwo", true, false},
        // Names that only look like those.
        {"\\Dev\\COM0", true, true},
        {"\\Dev\\LPT10", true, true},
        {"\\Dev\\CONSOLE", true, true},
        {"\\Dev\\NULL", true, true},
        {"\\Dev\\CLOCK$", true, true},
        {"\\Dev\\x.con", true, true},
        {"\\Dev\\a .b", true, true},
        {"\\Dev\\.profile", true, true},
        {"\\Dev\\M\xC3\xBAsica", true, true},  // beyond ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(may_be_chosen(c.line), on_windows ? c.on_windows : c.on_posix) << "'" << c.line << "'";
}

}  // namespace
