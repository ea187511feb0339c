// The lines the tool appends to a command file: what cmd.exe and the
// shells are given for each move.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cmdfile/lines.h"

namespace {

TEST(CommandFile, directory_lines_quote_names_an_interpreter_would_act_on)
{
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"\\R&D", "@CD \"\\R&D\""},       {"\\100%", "@CD \"\\100%%\""},     {"\\a^b", "@CD \"\\a^b\""},
        {"\\My Docs", "@CD \"\\My Docs\""}, {"\\x!y", "@CD \"\\x!y\""},     {"\\a|b", "@CD \"\\a|b\""},
        {"\\plain-name_1.x", "@CD \\plain-name_1.x"}, {"\\cost$5", "@CD \\cost$5"},
    };
    for (const Case& c : cases) EXPECT_EQ(directory_line(c.path), c.line) << c.path;
    EXPECT_EQ(drive_line('d'), "@D:");
}

TEST(CommandFile, cmd_exe_lines_enter_bang_names_with_delayed_expansion_on_or_off)
{
    const std::string mode_test = R"(@IF "!COMSPEC!"=="%COMSPEC%" ()";
    struct Case {
        const char* path;
        std::string line;
        std::vector<std::string> patterns;  // what must be unique, in the order asked
    } cases[] = {
        {R"(\R&D)", R"(@CD "\R&D")", {}},
        {R"(\Hey!You)", mode_test + R"(CD "\Hey?You") ELSE CD "\Hey!You")", {R"(\Hey?You)"}},
        // A wildcard only in a path's last name: a CD for each name that has one.
        {R"(\A\x!y\B\c^d!e\F)",
         mode_test + R"(CD "\A\x?y" && CD "B\c?d?e" && CD "F") ELSE CD "\A\x!y\B\c^d!e\F")",
         {R"(\A\x?y)", R"(\A\x!y\B\c?d?e)"}},
        {R"(\100%!)", mode_test + R"(CD "\100%%?") ELSE CD "\100%%!")", {R"(\100%?)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const std::string line = cmd_directory_line(c.path, [&](std::string_view pattern) {
            asked.emplace_back(pattern);
            return true;
        });
        EXPECT_EQ(line, c.line) << c.path;
        EXPECT_EQ(asked, c.patterns) << c.path;
    }
    // A pattern that another entry matches too enters nothing with delayed expansion on.
    EXPECT_EQ(cmd_directory_line(R"(\A\x!y)", [](std::string_view) { return false; }),
              mode_test + R"(ECHO KAZ: couldn't enter this directory with delayed expansion on& EXIT /B 1) ELSE CD "\A\x!y")");
}

}  // namespace
