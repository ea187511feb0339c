// A stand-in for kaz.exe, so that the suite can run kaz.cmd's own rules on
// an outcome it chooses, one the real program gives only at a key or never:
//   kaz.exe COMMAND_FILE STATUS [LINE...]
// appends each LINE to the command file, as the program appends its moves,
// and ends with STATUS (decimal, or hexadecimal after 0x: 0xC000013A is the
// status of a run that Ctrl-C ended).
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    HANDLE file = CreateFileA(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    for (int i = 3; i < argc; ++i) {
        DWORD done = 0;
        if (!WriteFile(file, argv[i], static_cast<DWORD>(std::strlen(argv[i])), &done, nullptr) ||
            !WriteFile(file, "\r\n", 2, &done, nullptr))
            return 2;
    }
    CloseHandle(file);
    ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)));
}
