// The shell functions kaz-shell init prints. Each jump costs the shell one
// process, kaz-shell jump: the function creates the command file with its
// own noclobber redirection, opens it for reading, makes the call, reads the
// one line kaz-shell left in it, and changes directory with the builtin cd.
//
// Every command is reached past the user's functions (builtin in bash, zsh
// and fish, command in sh, whose special builtins functions cannot replace),
// so a --cmd name never makes the function call itself; and every step is
// safe under set -e, set -u, noclobber and zsh's err_return: nothing that
// can fail stands outside a condition or an || list.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "shell/shell.h"

namespace {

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

struct ShellRules {
    const char* name;
    bool dash_in_names;                     // POSIX sh takes only letters, digits and _
    std::vector<std::string_view> reserved;  // words a function of this shell cannot be named
};

// Special builtins come before functions in POSIX sh, so a function by such a
// name could never be called there; no shell user wants set or exit replaced.
const std::vector<std::string_view> special_builtins = {"break", "continue", "eval",     "exec",  "exit",
                                                        "export", "readonly", "return", "set",   "shift",
                                                        "times", "trap",     "unset"};
const std::vector<std::string_view> sh_keywords = {"if", "then", "else", "elif", "fi", "case", "esac",
                                                   "for", "while", "until", "do",  "done", "in"};

// The word that reaches past functions cannot itself be the function.
ShellRules rules_for(const std::string& shell)
{
    std::vector<std::string_view> reserved = special_builtins;
    reserved.insert(reserved.end(), sh_keywords.begin(), sh_keywords.end());
    if (shell == "sh") {
        reserved.push_back("command");
        reserved.push_back("local");  // dash keeps it for itself
        return {"sh", false, reserved};
    }
    for (std::string_view word : {"builtin", "command", "function", "select", "time", "coproc"}) reserved.push_back(word);
    if (shell == "bash") return {"bash", true, reserved};
    for (std::string_view word : {"repeat", "foreach", "end", "nocorrect", "noglob", "declare", "float", "integer",
                                  "local", "typeset"})
        reserved.push_back(word);
    if (shell == "zsh") return {"zsh", true, reserved};
    if (shell == "fish")
        return {"fish", true, {"and", "begin", "break", "builtin", "case", "command", "continue", "else", "end",
                               "eval", "exec", "for", "function", "if", "not", "or", "read", "return", "set",
                               "status", "string", "switch", "test", "time", "while"}};
    return {nullptr, false, {}};
}

bool plain_word(const std::string& name, bool dash_allowed)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    return std::all_of(name.begin(), name.end(), [dash_allowed](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (dash_allowed && c == '-');
    });
}

// Why the function cannot be named so, or nullptr.
const char* name_problem(const ShellRules& rules, const std::string& name)
{
    if (!plain_word(name, rules.dash_in_names))
        return rules.dash_in_names ? "a function name is a word of letters, digits, _ and -, not starting with a digit or -"
                                   : "an sh function name is a word of letters, digits and _, not starting with a digit";
    if (std::find(rules.reserved.begin(), rules.reserved.end(), name) != rules.reserved.end())
        return "the shell keeps that word for itself, or the function needs it";
    return nullptr;
}

// The template with every {WORD} it names replaced by its text, in one pass:
// a replacement (a path) is never searched for words itself.
std::string filled(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& words)
{
    std::string out;
    while (!text.empty()) {
        const auto word = std::find_if(words.begin(), words.end(),
                                       [text](const auto& entry) { return text.starts_with(entry.first); });
        if (word != words.end()) {
            out += word->second;
            text.remove_prefix(word->first.size());
        } else {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

std::string cannot_run_message(const std::string& kaz_shell)
{
    return "kaz-shell: cannot run '" + shown(kaz_shell) +
           "': it was moved or deleted; load the function again from where it is now";
}

// The sh, bash and zsh function. {B} reaches a builtin past a function of
// the same name; the shell's own lines fill {START}, {NOCLOBBER_ON},
// {NOCLOBBER_BACK}, {CLEANUP} and {RETURN}; {RANDOM} joins the pid in the
// file's name where the shell has $RANDOM.
constexpr const char* posix_template =
    "{NAME}() {\n"
    "{START}"
    "    if {B}test ! -x {KS}; then\n"
    "        {B}printf '%s\\n' {CANNOT_RUN} >&2\n"
    "{CLEANUP}"
    "        return 1\n"
    "    fi\n"
    "{NOCLOBBER_ON}"
    "    for __kaz_try in 1 2 3 4 5; do\n"
    "        __kaz_file=\"$__kaz_folder/kaz.$$.{RANDOM}$__kaz_try\"\n"
    "        if {B}test ! -e \"$__kaz_file\" && {B}test ! -L \"$__kaz_file\" &&\n"
    "            { {B}: > \"$__kaz_file\"; } 2> /dev/null; then\n"
    "            break\n"
    "        fi\n"
    "        __kaz_file=\n"
    "    done\n"
    "{NOCLOBBER_BACK}"
    "    case $__kaz_file in '')\n"
    "        {B}printf '%s\\n' \"kaz-shell: couldn't create a command file in '$__kaz_folder'\" >&2\n"
    "{CLEANUP}"
    "        return 1 ;;\n"
    "    esac\n"
    "    { {KS} jump \"$__kaz_file\" \"$@\" || __kaz_status=$?\n"
    "      IFS= {B}read -r __kaz_dir || __kaz_dir=; } < \"$__kaz_file\"\n"
    "    case $__kaz_status in\n"
    "    0|1) case $__kaz_dir in ?*) {B}cd -- \"$__kaz_dir\" || __kaz_status=1 ;; esac ;;\n"
    "    126|127) {B}printf '%s\\n' {CANNOT_RUN} >&2\n"
    "        command rm -f -- \"$__kaz_file\" ;;\n"
    "    esac\n"
    "{RETURN}"
    "}\n";

struct PosixLines {
    const char* builtin;  // what reaches a builtin past a function
    const char* start;
    const char* noclobber_on;
    const char* noclobber_back;
    const char* random;
    const char* cleanup;  // before any return
    const char* finish;
};

// bash: the user's noclobber is remembered and put back by hand.
const PosixLines bash_lines = {
    "builtin ",
    "    builtin local __kaz_folder=\"${TMPDIR:-/tmp}\" __kaz_file= __kaz_try= __kaz_dir= __kaz_status=0 "
    "__kaz_noclobber=\n",
    "    case $- in *C*) __kaz_noclobber=1 ;; esac\n"
    "    builtin set -C\n",
    "    case $__kaz_noclobber in '') builtin set +C ;; esac\n",
    "$RANDOM.",
    "",
    "    return \"$__kaz_status\"\n",
};

// zsh: emulate -L gives the function zsh's own options for its duration (no
// err_return, no_unset, clobber_empty or sh_word_split of the user's) and
// puts the user's back when it returns.
const PosixLines zsh_lines = {
    "builtin ",
    "    builtin emulate -L zsh\n"
    "    builtin local __kaz_folder=\"${TMPDIR:-/tmp}\" __kaz_file= __kaz_try= __kaz_dir= __kaz_status=0\n",
    "    builtin setopt no_clobber\n",
    "",
    "$RANDOM.",
    "",
    "    return \"$__kaz_status\"\n",
};

// sh: no builtin and no local. command reaches regular builtins past a
// function, and keeps a failed redirection of : from ending the shell;
// functions cannot replace set, break, return and unset there.
const PosixLines sh_lines = {
    "command ",
    "    __kaz_folder=\"${TMPDIR:-/tmp}\" __kaz_file= __kaz_try= __kaz_dir= __kaz_status=0 __kaz_noclobber=\n",
    "    case $- in *C*) __kaz_noclobber=1 ;; esac\n"
    "    set -C\n",
    "    case $__kaz_noclobber in '') set +C ;; esac\n",
    "${RANDOM-}",
    "        unset __kaz_folder __kaz_file __kaz_try __kaz_dir __kaz_noclobber\n",
    "    set -- \"$__kaz_status\"\n"
    "    unset __kaz_folder __kaz_file __kaz_try __kaz_dir __kaz_status __kaz_noclobber\n"
    "    return \"$1\"\n",
};

void print_posix(const std::string& name, const std::string& kaz_shell, const PosixLines& lines)
{
    const std::string text = filled(posix_template, {{"{NAME}", name},
                                                     {"{START}", lines.start},
                                                     {"{CLEANUP}", lines.cleanup},
                                                     {"{NOCLOBBER_ON}", lines.noclobber_on},
                                                     {"{NOCLOBBER_BACK}", lines.noclobber_back},
                                                     {"{RANDOM}", lines.random},
                                                     {"{RETURN}", lines.finish},
                                                     {"{CANNOT_RUN}", sh_quoted(cannot_run_message(kaz_shell))},
                                                     {"{KS}", sh_quoted(kaz_shell)},
                                                     {"{B}", lines.builtin}});
    std::fputs(text.c_str(), stdout);
}

// fish: set, test, read and the keywords cannot be functions there; cd,
// printf and true are reached through builtin. fish has no $RANDOM variable.
constexpr const char* fish_template =
    "function {NAME} --description 'jump to a directory named by a short search text'\n"
    "    set -l kaz_folder /tmp\n"
    "    if set -q TMPDIR[1]; and test -n \"$TMPDIR[1]\"\n"
    "        set kaz_folder $TMPDIR[1]\n"
    "    end\n"
    "    if not test -x {KS}\n"
    "        builtin printf '%s\\n' {CANNOT_RUN} >&2\n"
    "        return 1\n"
    "    end\n"
    "    set -l kaz_file\n"
    "    # fish warns of a redirection into a missing folder past any 2> /dev/null.\n"
    "    test -d $kaz_folder; and for kaz_try in 1 2 3 4 5\n"
    "        set -l kaz_name \"$kaz_folder/kaz.$fish_pid.$kaz_try\"\n"
    "        if not test -e $kaz_name; and not test -L $kaz_name\n"
    "            and begin; builtin true >? $kaz_name; end 2> /dev/null\n"
    "            set kaz_file $kaz_name\n"
    "            break\n"
    "        end\n"
    "    end\n"
    "    if test -z \"$kaz_file\"\n"
    "        builtin printf '%s\\n' \"kaz-shell: couldn't create a command file in '$kaz_folder'\" >&2\n"
    "        return 1\n"
    "    end\n"
    "    set -l kaz_status 0\n"
    "    set -l kaz_dir ''\n"
    "    begin\n"
    "        {KS} jump $kaz_file $argv; or set kaz_status $status\n"
    "        read kaz_dir; or set kaz_dir ''\n"
    "    end < $kaz_file\n"
    "    if test $kaz_status -le 1; and test -n \"$kaz_dir\"\n"
    "        builtin cd $kaz_dir; or set kaz_status 1\n"
    "    else if test $kaz_status -eq 126; or test $kaz_status -eq 127\n"
    "        builtin printf '%s\\n' {CANNOT_RUN} >&2\n"
    "        command rm -f -- $kaz_file\n"
    "    end\n"
    "    return $kaz_status\n"
    "end\n";

void print_fish(const std::string& name, const std::string& kaz_shell)
{
    const std::string text = filled(fish_template, {{"{NAME}", name},
                                                    {"{CANNOT_RUN}", fish_quoted(cannot_run_message(kaz_shell))},
                                                    {"{KS}", fish_quoted(kaz_shell)}});
    std::fputs(text.c_str(), stdout);
}

}  // namespace

int print_init(const char* shell, const char* function_name, const std::string& kaz_shell_path)
{
    const ShellRules rules = rules_for(shell);
    if (!rules.name) {
        std::fprintf(stderr, "kaz-shell: unknown shell '%s': init knows bash, zsh, fish and sh\n",
                     shown(shell).c_str());
        return 2;
    }
    if (const char* problem = name_problem(rules, function_name)) {
        std::fprintf(stderr, "kaz-shell: --cmd '%s' cannot name the %s function: %s; choose another name\n",
                     shown(function_name).c_str(), rules.name, problem);
        return 2;
    }
    if (std::strcmp(shell, "fish") == 0) print_fish(function_name, kaz_shell_path);
    else if (std::strcmp(shell, "bash") == 0) print_posix(function_name, kaz_shell_path, bash_lines);
    else if (std::strcmp(shell, "zsh") == 0) print_posix(function_name, kaz_shell_path, zsh_lines);
    else print_posix(function_name, kaz_shell_path, sh_lines);
    return 0;
}
