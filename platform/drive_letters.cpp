#include "platform/platform.h"

char upper_letter(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

int drive_number(char letter)
{
    return static_cast<unsigned char>(upper_letter(letter)) - 64;
}
