// Byte searches the hot loops need.
#pragma once
#include <cstddef>

// The last occurrence of c in the size bytes at text, or nullptr.
const char* find_last_char(const char* text, std::size_t size, char c);
