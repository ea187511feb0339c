// The lines appended to the command file, in their exact forms.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// "@D:" for a drive letter, made upper case.
std::string drive_line(char letter);

// "@CD \A\B" for a path in the list's form. A path holding a character that
// a command interpreter would act on (blank, tab, & | < > ^ ( ) ; , = ! or
// %) is written in double quotes with every % doubled, "@CD "\R&D"", so that
// it reaches the interpreter's CD intact and runs nothing.
std::string directory_line(std::string_view path);

// Whether a drive path whose last name is a wildcard pattern ("\A\B?C", ?
// for any one character) names exactly one entry: the directory it stands for.
using PatternIsUnique = std::function<bool(std::string_view pattern_path)>;

// The directory line as cmd.exe needs it. With delayed expansion on (cmd
// /v:on, or the registry's setting) cmd.exe takes a ! for a variable's
// bracket even inside quotes, and Wine's cmd.exe does so whatever escape
// stands before it. A path without a ! is the directory_line. One with a !
// is a line that asks which mode is on: off, it runs directory_line's CD;
// on, a CD whose names have every ! and ^ as the wildcard ?, so that the
// line holds nothing delayed expansion acts on, one CD per name that holds
// a wildcard (CD takes one only in a path's last name), each after the one
// before succeeded. Only when every such pattern is unique; else, with
// delayed expansion on, the line says that it could not enter and ends the
// command file with status 1.
std::string cmd_directory_line(std::string_view path, const PatternIsUnique& is_unique);

// One level up.
inline constexpr std::string_view up_line = "cd ..";
