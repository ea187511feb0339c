#include "platform/byte_search.h"

#include <cstring>

#include "platform_features.h"

const char* find_last_char(const char* text, std::size_t size, char c)
{
#if KAZ_HAVE_MEMRCHR
    return static_cast<const char*>(memrchr(text, c, size));
#else
    for (std::size_t i = size; i > 0; --i)
        if (text[i - 1] == c) return text + i - 1;
    return nullptr;
#endif
}
