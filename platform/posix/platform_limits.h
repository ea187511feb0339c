// Sizes that the POSIX backend fixes for the whole program.
#pragma once
#include <cstddef>

// Every buffer that holds a path, a list line or the command file's path
// has this size, terminator included. It is the host's PATH_MAX.
constexpr std::size_t kaz_path_size = 4096;
