// Sizes that the Win32 backend fixes for the whole program.
#pragma once
#include <cstddef>

// Every buffer that holds a path, a list line or the command file's path
// has this size, terminator included: the classic Windows path limit.
constexpr std::size_t kaz_path_size = 260;
