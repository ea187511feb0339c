// kaz-shell init bash|zsh|fish|sh [--cmd NAME]
// kaz-shell jump COMMAND_FILE [ARGUMENTS...]   (the one call the function makes)
// kaz-shell run COMMAND_FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/shell_platform.h"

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
    "jump is what the function runs; run applies a command file's lines and\n"
    "prints the directory they lead to. The program itself lives in\n"
    "../libexec/kaz/kaz beside kaz-shell's folder and is not typed by users.\n"
    "See man kaz.\n";

std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Installed, kaz-shell is bin/kaz-shell and the program libexec/kaz/kaz, off
// PATH: typed where the function is not loaded, "kaz" must not reach the
// program, which would take the user's first argument for its command file.
// In the build tree the two lie side by side.
std::string installed_program(const std::string& own) { return folder_of(folder_of(own)) + "/libexec/kaz/kaz"; }
std::string build_tree_program(const std::string& own) { return folder_of(own) + "/kaz"; }

int jump(const char* argv0, int argc, char** argv)
{
    std::string own(kaz_path_size, '\0');
    if (!own_program_path(argv0, own.data(), own.size())) {
        std::fputs("kaz-shell: cannot find its own file, so neither the program beside it\n", stderr);
        return 1;
    }
    own = own.c_str();
    std::string program = installed_program(own);
    if (!can_start(program)) program = can_start(build_tree_program(own)) ? build_tree_program(own) : "";
    return run_jump(program, installed_program(own), argv[2], argc - 3, argv + 3);
}

int init(const char* argv0, int argc, char** argv)
{
    const char* name = "kaz";
    if (argc == 5 && std::strcmp(argv[3], "--cmd") == 0) name = argv[4];
    else if (argc != 3) return std::fputs(usage, stderr), 2;
    std::string own(kaz_path_size, '\0');
    if (!own_program_path(argv0, own.data(), own.size()))
        return std::fputs("kaz-shell: cannot find its own file\n", stderr), 1;
    return print_init(argv[2], name, own.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "jump") == 0) return jump(argv[0], argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "init") == 0) return init(argv[0], argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return run_command_file(argv[2]);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return std::fputs(usage, stdout), 0;
    std::fputs(usage, stderr);
    return 2;
}
