// The fish functions: set, test, read, switch and the keywords cannot be
// functions there; cd, printf, true and commandline are reached through
// builtin. fish has no $RANDOM variable.
#include <string>

#include "shell/init.h"

namespace {

constexpr const char* function_template =
    "function {NAME} --description {DESCRIPTION}\n"
    "    switch \"$argv[1]\"\n"
    "        case -h --help\n"
    "            builtin printf '%s\\n' {HELP}\n"
    "            return 0\n"
    "        case --version\n"
    "            builtin printf '%s\\n' {VERSION}\n"
    "            return 0\n"
    "    end\n"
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
    "        {KS} {SUB} $kaz_file $argv; or set kaz_status $status\n"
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

// Completion: the words kaz-shell list gives for the token at the cursor
// (unescaped, as kaz will receive it), each with the path it stands for, in
// rank order (-k); never file names (-f). fish itself keeps only the words
// the token matches, so a wildcard text offers nothing.
constexpr const char* completion_template =
    "function __kaz_complete_{NAME}\n"
    "    set -l kaz_word (builtin commandline -ct | string unescape)\n"
    "    switch \"$kaz_word\"\n"
    "        case '' '.*'\n"
    "            return 0\n"
    "        case '-*'\n"
    "            if test \"$argv[1]\" = pick\n"
    "                builtin printf '%s\\n' {PICK_SWITCHES}\n"
    "            else\n"
    "                builtin printf '%s\\n' {JUMP_SWITCHES}\n"
    "            end\n"
    "            return 0\n"
    "    end\n"
    "    {KS} list --complete --limit {LIMIT} -- $kaz_word 2> /dev/null\n"
    "    return 0\n"
    "end\n"
    "builtin complete -c {NAME} -e\n"
    "builtin complete -c {NAME} -f -k -a '(__kaz_complete_{NAME} jump)'\n"
    "builtin complete -c {PICK} -e\n"
    "builtin complete -c {PICK} -f -k -a '(__kaz_complete_{NAME} pick)'\n";

std::string function_code(const InitFacts& facts, bool pick)
{
    return filled(function_template,
                  {{"{NAME}", pick ? facts.pick_name : facts.jump_name},
                   {"{DESCRIPTION}", fish_quoted(pick ? "pick one of the directories a short search text names"
                                                      : "jump to a directory named by a short search text")},
                   {"{HELP}", fish_quoted(pick ? facts.pick_help : facts.jump_help)},
                   {"{VERSION}", fish_quoted(facts.version)},
                   {"{CANNOT_RUN}", fish_quoted(facts.cannot_run)},
                   {"{KS}", fish_quoted(facts.kaz_shell)},
                   {"{SUB}", pick ? "pick" : "jump"}});
}

}  // namespace

std::string fish_init(const InitFacts& facts)
{
    return function_code(facts, false) + function_code(facts, true) +
           filled(completion_template, {{"{NAME}", facts.jump_name},
                                        {"{PICK}", facts.pick_name},
                                        {"{KS}", fish_quoted(facts.kaz_shell)},
                                        {"{LIMIT}", std::to_string(completion_limit)},
                                        {"{JUMP_SWITCHES}", words_of(jump_switches)},
                                        {"{PICK_SWITCHES}", words_of(pick_switches)}});
}
