// The elvish functions, loaded by eval (kaz-shell init elvish | slurp) and
// handed to the interactive namespace with edit:add-var. path:temp-file
// creates the command file (a new private file, opened, never one that was
// there), so the jump is the one call of the other shells: kaz-shell jump
// on that file, then the line it left is read through the file still open.
// Every builtin is reached as builtin:..., past functions of the user's.
// elvish's completion keeps only the words that begin like the text typed.
// A failed jump throws kaz-shell's own exception, as a failed command does
// in elvish.
#include <string>

#include "shell/init.h"

namespace {

constexpr const char* helpers_template =
    "use builtin\n"
    "use path\n"
    "use file\n"
    "use str\n"
    "var __kaz_shell = {KS}\n"
    "fn __kaz_run {|sub @args|\n"
    "    if (builtin:not (path:is-regular $__kaz_shell)) {\n"
    "        builtin:fail {CANNOT_RUN}\n"
    "    }\n"
    "    var folder = /tmp\n"
    "    if (and (builtin:has-env TMPDIR) (builtin:not-eq (builtin:get-env TMPDIR) '')) {\n"
    "        set folder = (builtin:get-env TMPDIR)\n"
    "    }\n"
    "    var command-file = $nil\n"
    "    try {\n"
    "        set command-file = (path:temp-file &dir=$folder 'kaz.*')\n"
    "    } catch {\n"
    "        builtin:fail \"kaz-shell: couldn't create a command file in '\"$folder\"'\"\n"
    "    }\n"
    "    var failure = $nil\n"
    "    try {\n"
    "        (builtin:external $__kaz_shell) $sub $command-file[name] $@args\n"
    "    } catch e {\n"
    "        set failure = $e\n"
    "    }\n"
    "    var dir = (str:trim-suffix (builtin:slurp < $command-file) \"\\n\")\n"
    "    file:close $command-file\n"
    "    var moves = (builtin:eq $failure $nil)\n"
    "    if (and (builtin:not $moves) (builtin:eq $failure[reason][type] external-cmd/exited)) {\n"
    "        set moves = (builtin:eq (builtin:to-string $failure[reason][exit-status]) 1)\n"
    "    }\n"
    "    if (and $moves (builtin:not-eq $dir '')) {\n"
    "        try {\n"
    "            builtin:cd $dir\n"
    "        } catch e {\n"
    "            if (builtin:eq $failure $nil) { set failure = $e }\n"
    "        }\n"
    "    }\n"
    "    if (builtin:not-eq $failure $nil) {\n"
    "        builtin:fail $failure\n"
    "    }\n"
    "}\n"
    "fn __kaz_complete {|sub word|\n"
    "    if (or (builtin:eq $word '') (str:has-prefix $word .)) {\n"
    "        builtin:return\n"
    "    }\n"
    "    if (str:has-prefix $word -) {\n"
    "        if (builtin:eq $sub pick) { builtin:put {PICK_SWITCHES} } else { builtin:put {JUMP_SWITCHES} }\n"
    "        builtin:return\n"
    "    }\n"
    "    try {\n"
    "        (builtin:external $__kaz_shell) list --complete --limit {LIMIT} -- $word 2> /dev/null | builtin:each {|line|\n"
    "            var parts = [(str:split \"\\t\" $line)]\n"
    "            edit:complex-candidate $parts[0] &display=$parts[0]'  '$parts[1]\n"
    "        }\n"
    "    } catch {\n"
    "    }\n"
    "}\n";

constexpr const char* function_template =
    "fn {NAME} {|@args|\n"
    "    if (and (builtin:not-eq $args []) (builtin:has-value [-h --help --version] $args[0])) {\n"
    "        if (builtin:eq $args[0] --version) {\n"
    "            builtin:echo {VERSION}\n"
    "        } else {\n"
    "            builtin:echo {HELP}\n"
    "        }\n"
    "        builtin:return\n"
    "    }\n"
    "    __kaz_run {SUB} $@args\n"
    "}\n"
    // Only the interactive shell has edit:; a script takes the functions
    // from eval's &on-end instead, and this part fails there, in ?(), which
    // unlike a try block sees the functions of this level.
    "builtin:nop ?(builtin:eval 'edit:add-var {NAME}~ ${NAME}~; "
    "set edit:completion:arg-completer[{NAME}] = {|@words| __kaz_complete {SUB} $words[-1] }')\n";

}  // namespace

std::string elvish_init(const InitFacts& facts)
{
    std::string code = filled(helpers_template, {{"{KS}", elvish_quoted(facts.kaz_shell)},
                                                 {"{CANNOT_RUN}", elvish_quoted(facts.cannot_run)},
                                                 {"{LIMIT}", std::to_string(completion_limit)},
                                                 {"{JUMP_SWITCHES}", words_of(jump_switches)},
                                                 {"{PICK_SWITCHES}", words_of(pick_switches)}});
    for (bool pick : {false, true}) {
        const std::string& name = pick ? facts.pick_name : facts.jump_name;
        code += filled(function_template, {{"{NAME}", name},
                                           {"{HELP}", elvish_quoted(pick ? facts.pick_help : facts.jump_help)},
                                           {"{VERSION}", elvish_quoted(facts.version)},
                                           {"{SUB}", pick ? "pick" : "jump"}});
    }
    return code;
}
