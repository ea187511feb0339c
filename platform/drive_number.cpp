#include "platform/platform.h"

int drive_number(char letter)
{
    unsigned char c = static_cast<unsigned char>(letter);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return c - 64;
}
