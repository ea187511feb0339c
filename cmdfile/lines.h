// The lines appended to the command file, in their exact forms.
#pragma once
#include <string>
#include <string_view>

// "@D:" for a drive letter, made upper case.
std::string drive_line(char letter);

// "@CD \A\B" for a path in the list's form. A path holding a character that
// a command interpreter would act on (blank, tab, & | < > ^ ( ) ; , = ! or
// %) is written in double quotes with every % doubled, "@CD "\R&D"", so that
// it reaches the interpreter's CD intact and runs nothing.
std::string directory_line(std::string_view path);

// One level up.
inline constexpr std::string_view up_line = "cd ..";
