#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatal(const char* format, int status, ...)
{
    char message[80];
    va_list values;
    va_start(values, status);
    std::vsnprintf(message, sizeof message, format, values);
    va_end(values);
    std::fputs("\nFATAL: ", stderr);
    std::fputs(message, stderr);
    std::fputs("\n\a", stderr);
    std::fflush(stderr);
    std::exit(status);
}

void* checked_alloc(std::size_t size)
{
    void* memory = std::malloc(size ? size : 1);
    if (!memory) fatal("memory allocation failed", 1);
    return memory;
}

void checked_free_slot(void** slot)
{
    if (!*slot) fatal("attempt to deallocate via NULL pointer", 1);
    std::free(*slot);
    *slot = nullptr;
}
