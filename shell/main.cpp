// kaz-shell init bash|zsh|fish|sh [--cmd NAME]
// kaz-shell jump COMMAND_FILE [ARGUMENTS...]   (the one call the function makes)
// kaz-shell run COMMAND_FILE
#include <cstdio>
#include <cstring>
#include <string>

#include <new>

#include "platform/fatal.h"
#include "platform/process.h"
#include "platform/shell_services.h"
#include "shell/shell.h"

namespace {

const char* const usage =
    "usage: kaz-shell init bash|zsh|fish|sh [--cmd NAME]\n"
    "       kaz-shell jump COMMAND_FILE [ARGUMENTS...]\n"
    "       kaz-shell run COMMAND_FILE\n"
    "\n"
    "init prints the shell function kaz (or NAME). Put the line for your shell\n"
    "into its start-up file:\n"
    "  bash (~/.bashrc):                   eval \"$(kaz-shell init bash)\"\n"
    "  zsh (~/.zshrc):                     eval \"$(kaz-shell init zsh)\"\n"
    "  sh, dash (~/.profile or $ENV):      eval \"$(kaz-shell init sh)\"\n"
    "  fish (~/.config/fish/config.fish):  kaz-shell init fish | source\n"
    "jump is what the function runs: the tool itself, on a command file the\n"
    "function has just created; run applies a command file's lines and prints\n"
    "the directory they lead to. See man kaz.\n";

int init(const char* argv0, int argc, char** argv)
{
    const char* name = "kaz";
    if (argc == 5 && std::strcmp(argv[3], "--cmd") == 0) name = argv[4];
    else if (argc != 3) return std::fputs(usage, stderr), 2;
    std::optional<std::string> own = own_program_path(argv0);
    if (!own) return std::fputs("kaz-shell: cannot find its own file\n", stderr), 1;
    return print_init(argv[2], name, *own);
}

}  // namespace

int jump(int argc, char** argv)
{
    try {
        platform_start();
        return run_jump(argv[2], argc - 3, argv + 3);
    } catch (const std::bad_alloc&) {
        fatal("memory allocation failed", 1);
    }
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "jump") == 0) return jump(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "init") == 0) return init(argv[0], argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return run_command_file(argv[2]);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return std::fputs(usage, stdout), 0;
    std::fputs(usage, stderr);
    return 2;
}
