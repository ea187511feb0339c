// The sh, bash and zsh functions. Each jump costs the shell one process,
// kaz-shell jump (or pick): the function creates the command file with its
// own noclobber redirection, opens it for reading, makes the call, reads the
// one line kaz-shell left in it, and changes directory with the builtin cd.
//
// Every command is reached past the user's functions (builtin in bash and
// zsh, command in sh, whose special builtins functions cannot replace), so a
// --cmd name never makes the function call itself; and every step is safe
// under set -e, set -u, noclobber and zsh's err_return: nothing that can fail
// stands outside a condition or an || list.
#include <string>
#include <string_view>

#include "shell/init.h"

namespace {

// {B} reaches a builtin past a function of the same name; the shell's own
// lines fill {START}, {NOCLOBBER_ON}, {NOCLOBBER_BACK}, {CLEANUP} and
// {RETURN}; {RANDOM} joins the pid in the file's name where the shell has
// $RANDOM. --help and --version are answered before anything else, without
// kaz-shell.
constexpr const char* function_template =
    "{NAME}() {\n"
    "    case ${1-} in -h|--help|--version)\n"
    "        case $1 in\n"
    "        --version) {B}printf '%s\\n' {VERSION} ;;\n"
    "        *) {B}printf '%s\\n' {HELP} ;;\n"
    "        esac\n"
    "        return 0 ;;\n"
    "    esac\n"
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
    "    { {KS} {SUB} \"$__kaz_file\" \"$@\" || __kaz_status=$?\n"
    "      IFS= {B}read -r __kaz_dir || __kaz_dir=; } < \"$__kaz_file\"\n"
    "    case $__kaz_status in\n"
    "    0|1) case $__kaz_dir in ?*) {B}cd -- \"$__kaz_dir\" || __kaz_status=1 ;; esac ;;\n"
    "    126|127) {B}printf '%s\\n' {CANNOT_RUN} >&2\n"
    "        command rm -f -- \"$__kaz_file\" ;;\n"
    "    esac\n"
    "{RETURN}"
    "}\n";

struct ShellLines {
    const char* builtin;  // what reaches a builtin past a function
    const char* start;
    const char* noclobber_on;
    const char* noclobber_back;
    const char* random;
    const char* cleanup;  // before any return
    const char* finish;
};

// bash: the user's noclobber is remembered and put back by hand.
const ShellLines bash_lines = {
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
const ShellLines zsh_lines = {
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
const ShellLines sh_lines = {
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

// bash completion: the words kaz-shell list gives for the word at the
// cursor, quoted for the line; nothing for an empty word or a move up, the
// switches for a dash, and never the shell's file names (which would turn
// "Docu" into "Documents/", a text that matches inside Documents).
constexpr const char* bash_completion =
    "__kaz_complete_{NAME}() {\n"
    "    builtin local __kaz_word=${2-} __kaz_line= __kaz_found=\n"
    "    COMPREPLY=()\n"
    "    case $__kaz_word in\n"
    "    ''|.*) return 0 ;;\n"
    "    -*) builtin local -a __kaz_switches\n"
    "        __kaz_switches=({JUMP_SWITCHES_WORDS})\n"
    "        case ${1-} in {PICK}) __kaz_switches=({PICK_SWITCHES_WORDS}) ;; esac\n"
    "        for __kaz_line in \"${__kaz_switches[@]}\"; do\n"
    "            case $__kaz_line in \"$__kaz_word\"*) COMPREPLY+=(\"$__kaz_line\") ;; esac\n"
    "        done\n"
    "        return 0 ;;\n"
    "    esac\n"
    "    __kaz_found=$({KS} list --complete --limit {LIMIT} -- \"$__kaz_word\" 2> /dev/null) || return 0\n"
    "    while IFS= builtin read -r __kaz_line; do\n"
    "        builtin printf -v __kaz_line '%q' \"${__kaz_line%%$'\\t'*}\"\n"
    "        COMPREPLY+=(\"$__kaz_line\")\n"
    "    done <<< \"$__kaz_found\"\n"
    "}\n"
    "builtin complete -F __kaz_complete_{NAME} -- {NAME} {PICK}\n";

// zsh completion, through the completion system (compinit): the words
// replace the word typed whatever it shares with them (-U), each shown with
// the path it stands for. When compinit has not run yet, the functions are
// registered at the first prompt after it has.
constexpr const char* zsh_completion =
    "__kaz_complete_{NAME}() {\n"
    "    builtin emulate -L zsh\n"
    "    builtin local __kaz_word=${(Q)words[CURRENT]} __kaz_line=\n"
    "    builtin local -a __kaz_words __kaz_shown\n"
    "    case $__kaz_word in\n"
    "    ''|.*) return 1 ;;\n"
    "    -*) case $words[1] in {PICK}) builtin compadd -- {PICK_SWITCHES_WORDS} ;; "
    "*) builtin compadd -- {JUMP_SWITCHES_WORDS} ;; esac\n"
    "        return ;;\n"
    "    esac\n"
    "    for __kaz_line in ${(f)\"$({KS} list --complete --limit {LIMIT} -- $__kaz_word 2> /dev/null)\"}; do\n"
    "        __kaz_words+=(\"${__kaz_line%%$'\\t'*}\")\n"
    "        __kaz_shown+=(\"${__kaz_line%%$'\\t'*}  -- ${__kaz_line#*$'\\t'}\")\n"
    "    done\n"
    "    (( $#__kaz_words )) || return 1\n"
    "    builtin compadd -V kaz -U -l -d __kaz_shown -- \"${__kaz_words[@]}\"\n"
    "    # Words that share no beginning with the text would leave none of it\n"
    "    # on the line: the best is put there instead, Tab goes on to the next.\n"
    "    (( $#__kaz_words > 1 )) && compstate[insert]=menu\n"
    "    builtin return 0\n"
    "}\n"
    "__kaz_compdef_{NAME}() {\n"
    "    (( ${+functions[compdef]} )) || return 0\n"
    "    compdef __kaz_complete_{NAME} {NAME} {PICK}\n"
    "    precmd_functions=(${precmd_functions:#__kaz_compdef_{NAME}})\n"
    "}\n"
    "if (( ${+functions[compdef]} )); then\n"
    "    __kaz_compdef_{NAME}\n"
    "else\n"
    "    precmd_functions+=(__kaz_compdef_{NAME})\n"
    "fi\n";

std::string function_code(const InitFacts& facts, const ShellLines& lines, bool pick)
{
    const std::string& name = pick ? facts.pick_name : facts.jump_name;
    return filled(function_template, {{"{NAME}", name},
                                      {"{START}", lines.start},
                                      {"{CLEANUP}", lines.cleanup},
                                      {"{NOCLOBBER_ON}", lines.noclobber_on},
                                      {"{NOCLOBBER_BACK}", lines.noclobber_back},
                                      {"{RANDOM}", lines.random},
                                      {"{RETURN}", lines.finish},
                                      {"{CANNOT_RUN}", sh_quoted(facts.cannot_run)},
                                      {"{VERSION}", sh_quoted(facts.version)},
                                      {"{HELP}", sh_quoted(pick ? facts.pick_help : facts.jump_help)},
                                      {"{KS}", sh_quoted(facts.kaz_shell)},
                                      {"{SUB}", pick ? "pick" : "jump"},
                                      {"{B}", lines.builtin}});
}

std::string completion_code(const InitFacts& facts, const char* code)
{
    return filled(code, {{"{NAME}", facts.jump_name},
                         {"{PICK}", facts.pick_name},
                         {"{KS}", sh_quoted(facts.kaz_shell)},
                         {"{LIMIT}", std::to_string(completion_limit)},
                         {"{JUMP_SWITCHES_WORDS}", words_of(jump_switches)},
                         {"{PICK_SWITCHES_WORDS}", words_of(pick_switches)}});
}

}  // namespace

std::string posix_init(const InitFacts& facts, std::string_view shell)
{
    const ShellLines& lines = shell == "bash" ? bash_lines : shell == "zsh" ? zsh_lines : sh_lines;
    std::string code = function_code(facts, lines, false) + function_code(facts, lines, true);
    if (shell == "bash") code += completion_code(facts, bash_completion);
    if (shell == "zsh") code += completion_code(facts, zsh_completion);
    return code;
}
