// kaz-shell init bash|zsh|fish|sh [--cmd NAME]
// kaz-shell run COMMAND_FILE
// kaz-shell tool COMMAND_FILE [ARGUMENTS...]   (used by the shell function)
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/shell_services.h"
#include "shell/shell.h"

namespace {

const char* const usage =
    "usage: kaz-shell init bash|zsh|fish|sh [--cmd NAME]\n"
    "       kaz-shell run COMMAND_FILE\n"
    "\n"
    "Put this line into your shell's start-up file:\n"
    "  bash (~/.bashrc), zsh (~/.zshrc), sh:  eval \"$(kaz-shell init bash)\"\n"
    "  fish (~/.config/fish/config.fish):     kaz-shell init fish | source\n";

// kaz lies beside kaz-shell, in the build folder as in the installed one.
std::string tool_beside(const std::string& own)
{
    return own.substr(0, own.find_last_of('/') + 1) + "kaz";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "init") == 0) {
        const char* name = "kaz";
        if (argc == 5 && std::strcmp(argv[3], "--cmd") == 0) name = argv[4];
        else if (argc != 3) return std::fputs(usage, stderr), 2;
        std::optional<std::string> own = own_program_path(argv[0]);
        if (!own) return std::fputs("kaz-shell: cannot find its own file\n", stderr), 1;
        if (!print_init(argv[2], name, tool_beside(*own).c_str(), own->c_str())) return std::fputs(usage, stderr), 2;
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return run_command_file(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "tool") == 0) return run_tool(argv[2], argc - 3, argv + 3);
    std::fputs(usage, stderr);
    return 2;
}
