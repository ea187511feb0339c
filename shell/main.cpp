// kaz-shell init SHELL [--cmd NAME] [--pick-cmd NAME] [--prefer-exact]
// kaz-shell list [OPTIONS] [DRIVE.]TEXT
// kaz-shell jump COMMAND_FILE [ARGUMENTS...]   (the one call the function makes)
// kaz-shell pick COMMAND_FILE [[DRIVE.]TEXT]   (the one call the picking function makes)
// kaz-shell run COMMAND_FILE
// kaz-shell function-help help|version jump|pick JUMP_NAME PICK_NAME
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell_services.h"
#include "shell/shell.h"

namespace {

const char* const usage =
    "usage: kaz-shell init SHELL [--cmd NAME] [--pick-cmd NAME] [--prefer-exact]\n"
    "       kaz-shell list [--drive-form] [--show-drive] [--limit N] [--complete] [--] [DRIVE.]TEXT\n"
    "       kaz-shell jump COMMAND_FILE [ARGUMENTS...]\n"
    "       kaz-shell pick COMMAND_FILE [[DRIVE.]TEXT]\n"
    "       kaz-shell run COMMAND_FILE\n"
    "       kaz-shell function-help help|version jump|pick JUMP_NAME PICK_NAME\n"
    "       kaz-shell --help | --version\n"
    "\n"
    "init prints the shell functions kaz (or --cmd NAME), which jumps, and kazi\n"
    "(or --pick-cmd NAME; NAMEi for --cmd NAME alone), which lets you pick among\n"
    "the candidates, with their tab completion. Put the line for your shell into\n"
    "its start-up file:\n"
    "  bash (~/.bashrc):                    eval \"$(kaz-shell init bash)\"\n"
    "  zsh (~/.zshrc, with compinit):       eval \"$(kaz-shell init zsh)\"\n"
    "  dash, sh (~/.shrc, named by ENV):    eval \"$(kaz-shell init sh)\"\n"
    "  fish (~/.config/fish/config.fish):   kaz-shell init fish | source\n"
    "  tcsh (~/.tcshrc):                    eval \"`kaz-shell init tcsh`\"\n"
    "  csh (~/.cshrc):                      eval \"`kaz-shell init csh`\"\n"
    "  elvish (~/.config/elvish/rc.elv):    eval (kaz-shell init elvish | slurp)\n"
    "  xonsh (~/.xonshrc):                  execx($(kaz-shell init xonsh))\n"
    "  nushell, once (in nu):               kaz-shell init nushell | save -f ~/.kaz.nu\n"
    "    and in its config.nu:              source ~/.kaz.nu\n"
    "--prefer-exact sets KAZ_PREFER_EXACT=1 in the shell: a directory whose own\n"
    "name is the text then comes before the others.\n"
    "list prints every directory a search argument matches, one a line, best\n"
    "first (the first is where kaz would jump), from the list alone: as host\n"
    "paths, or D:\\A\\B with --drive-form; --show-drive puts the drive searched and\n"
    "a tab before each. It exits 1 when nothing matches.\n"
    "jump and pick are what the functions run, on a command file the function\n"
    "has just created (\"-\": none, the directory printed for a command\n"
    "substitution);\n"
    "run applies a command file's lines and prints the directory they lead to;\n"
    "function-help prints a function's --help or --version. See man kaz.\n";

int usage_error()
{
    std::fputs(usage, stderr);
    return 2;
}

int init(const char* argv0, int argc, char** argv)
{
    InitRequest request;
    request.shell = argv[2];
    std::optional<std::string> pick_name;  // --pick-cmd
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prefer-exact") == 0) {
            request.prefer_exact = true;
            continue;
        }
        if (i + 1 >= argc) return usage_error();
        if (std::strcmp(argv[i], "--cmd") == 0)
            request.jump_name = argv[++i];
        else if (std::strcmp(argv[i], "--pick-cmd") == 0)
            pick_name = argv[++i];
        else
            return usage_error();
    }
    // The picker is named after the jump, as kaz and kazi are: cd and cdi.
    request.pick_name = pick_name.value_or(request.jump_name + "i");
    std::optional<std::string> own = own_program_path(argv0);
    if (!own) return std::fputs("kaz-shell: cannot find its own file\n", stderr), 1;
    request.kaz_shell = *own;
    return print_init(request);
}

// The help of a function for a shell that has no way to print it itself (tcsh).
int print_function_help(const char* argv0, const char* what, const char* which, const FunctionNames& names)
{
    const bool version = std::strcmp(what, "version") == 0;
    if ((!version && std::strcmp(what, "help") != 0) || (std::strcmp(which, "jump") != 0 && std::strcmp(which, "pick") != 0))
        return usage_error();
    std::optional<std::string> own = own_program_path(argv0);
    const std::string text = version ? version_text() + "\n" : function_help(which, names, own ? *own : "");
    std::fputs(text.c_str(), stdout);
    return 0;
}

// The logic of a jump: the program's messages and question, and its fatal
// report when memory runs out.
template <typename Work>
int with_the_tool(Work work)
{
    try {
        platform_start();
        return work();
    } catch (const std::bad_alloc&) {
        fatal("memory allocation failed", 1);
    }
}

bool is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    open_missing_standard_streams();
    if (argc >= 3 && is(argv[1], "jump"))
        return with_the_tool([&] { return run_jump(argv[2], argc - 3, argv + 3); });
    if (argc >= 3 && is(argv[1], "pick"))
        return with_the_tool([&] { return run_pick(argv[2], argc - 3, argv + 3); });
    if (argc >= 2 && is(argv[1], "list")) return with_the_tool([&] { return run_list(argc - 2, argv + 2); });
    if (argc >= 3 && is(argv[1], "init")) return init(argv[0], argc, argv);
    if (argc == 3 && is(argv[1], "run")) return run_command_file(argv[2]);
    if (argc == 6 && is(argv[1], "function-help"))
        return print_function_help(argv[0], argv[2], argv[3], {argv[4], argv[5]});
    if (argc == 2 && (is(argv[1], "--help") || is(argv[1], "-h"))) return std::fputs(usage, stdout), 0;
    if (argc == 2 && is(argv[1], "--version")) return std::printf("kaz-shell %s\n", kaz_version), 0;
    return usage_error();
}
