#include <cstdio>
#include <cstring>
#include <string>

#include "shell/shell.h"

namespace {

bool plain_word(const char* name)
{
    if (!*name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_')) return false;
    for (const char* c = name; *c; ++c)
        if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-')) return false;
    return true;
}

// A word in single quotes for sh, bash and zsh: nothing inside is special.
std::string sh_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// fish's single quotes: only \' and \\ are special.
std::string fish_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The command file's first line names what started the tool; it is never run.
constexpr const char* first_line = "@kaz %0 %*";

// bash and zsh reach their own cd past any alias or function of the user's
// through builtin; a plain POSIX sh has no builtin, and cd is special there.
void print_posix(const std::string& name, const std::string& kaz, const std::string& kaz_shell, const char* cd)
{
    std::printf(
        "%s() {\n"
        "    __kaz_file=$(mktemp \"${TMPDIR:-/tmp}/kaz.XXXXXXXX\") || return 1\n"
        "    printf '%%s\\r\\n' '%s' > \"$__kaz_file\"\n"
        "    %s tool %s \"$__kaz_file\" \"$@\"\n"
        "    __kaz_status=$?\n"
        "    __kaz_dir=$(%s run \"$__kaz_file\")\n"
        "    command rm -f -- \"$__kaz_file\"\n"
        "    if [ -n \"$__kaz_dir\" ]; then\n"
        "        %s -- \"$__kaz_dir\" || __kaz_status=$?\n"
        "    fi\n"
        "    unset __kaz_file __kaz_dir\n"
        "    return \"$__kaz_status\"\n"
        "}\n",
        name.c_str(), first_line, sh_quoted(kaz_shell).c_str(), sh_quoted(kaz).c_str(), sh_quoted(kaz_shell).c_str(), cd);
}

void print_fish(const std::string& name, const std::string& kaz, const std::string& kaz_shell)
{
    std::printf(
        "function %s --description 'jump to a directory named by a short search text'\n"
        "    set -l kaz_temp /tmp\n"
        "    set -q TMPDIR; and set kaz_temp $TMPDIR\n"
        "    set -l kaz_file (mktemp \"$kaz_temp/kaz.XXXXXXXX\"); or return 1\n"
        "    printf '%%s\\r\\n' '%s' > $kaz_file\n"
        "    %s tool %s $kaz_file $argv\n"
        "    set -l kaz_status $status\n"
        "    set -l kaz_dir (%s run $kaz_file | string collect)\n"
        "    command rm -f -- $kaz_file\n"
        "    if test -n \"$kaz_dir\"\n"
        "        builtin cd \"$kaz_dir\"; or set kaz_status $status\n"
        "    end\n"
        "    return $kaz_status\n"
        "end\n",
        name.c_str(), first_line, fish_quoted(kaz_shell).c_str(), fish_quoted(kaz).c_str(), fish_quoted(kaz_shell).c_str());
}

}  // namespace

bool print_init(const char* shell, const char* function_name, const char* kaz_path, const char* kaz_shell_path)
{
    if (!plain_word(function_name)) return false;
    if (std::strcmp(shell, "fish") == 0) {
        print_fish(function_name, kaz_path, kaz_shell_path);
        return true;
    }
    if (std::strcmp(shell, "bash") == 0 || std::strcmp(shell, "zsh") == 0) {
        print_posix(function_name, kaz_path, kaz_shell_path, "builtin cd");
        return true;
    }
    if (std::strcmp(shell, "sh") == 0) {
        print_posix(function_name, kaz_path, kaz_shell_path, "cd");
        return true;
    }
    return false;
}
