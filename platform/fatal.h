// Fatal errors and checked allocation: every buffer of the program passes
// through here, and misuse ends the process with a report on standard error.
#pragma once
#include <cstddef>

// Reports "\nFATAL: <message>\n" and the bell on standard error and ends the
// process with status. The message is formatted as printf does, into 80
// characters. Never returns.
[[noreturn]] void fatal(const char* format, int status, ...);

// size bytes from the heap; never nullptr (out of memory is fatal).
void* checked_alloc(std::size_t size);

// Releases what the slot points to and empties the slot; an empty slot is fatal.
void checked_free_slot(void** slot);

template <typename T>
void checked_free(T** slot)
{
    void* pointer = *slot;
    checked_free_slot(&pointer);
    *slot = nullptr;
}

template <typename T = char>
T* checked_alloc_of(std::size_t count)
{
    return static_cast<T*>(checked_alloc(count * sizeof(T)));
}
