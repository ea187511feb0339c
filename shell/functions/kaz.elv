# The jump and the picking function for elvish, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). They are loaded by eval (kaz-shell init elvish | slurp)
# and handed to the interactive namespace with edit:add-var.
#
# path:temp-file creates the command file (a new private file, opened,
# never one that was there), so the jump is the one call of the other
# shells: kaz-shell jump on that file, then the line it left is read
# through the file still open. Status 0 or 1 means "go to the line"; any
# other failure, 126 and 127 (kaz-shell could not be run) among them, is
# thrown on as elvish throws a failed command's. Every builtin is reached as
# builtin:..., past functions of the user's. elvish's completion keeps only
# the words that begin like the text typed.
use builtin
use path
use file
use str
var __kaz_shell = {KS}
fn __kaz_run {|sub @args|
    if (builtin:not (path:is-regular $__kaz_shell)) {
        builtin:fail {CANNOT_RUN}
    }
    var folder = /tmp
    if (and (builtin:has-env TMPDIR) (builtin:not-eq (builtin:get-env TMPDIR) '')) {
        set folder = (builtin:get-env TMPDIR)
    }
    var command-file = $nil
    try {
        set command-file = (path:temp-file &dir=$folder 'kaz.*')
    } catch {
        builtin:fail "kaz-shell: couldn't create a command file in '"$folder"'"
    }
    var failure = $nil
    try {
        (builtin:external $__kaz_shell) $sub $command-file[name] $@args
    } catch e {
        set failure = $e
    }
    var dir = (str:trim-suffix (builtin:slurp < $command-file) "\n")
    file:close $command-file
    var moves = (builtin:eq $failure $nil)
    if (and (builtin:not $moves) (builtin:eq $failure[reason][type] external-cmd/exited)) {
        set moves = (builtin:eq (builtin:to-string $failure[reason][exit-status]) 1)
    }
    if (and $moves (builtin:not-eq $dir '')) {
        try {
            builtin:cd $dir
        } catch e {
            if (builtin:eq $failure $nil) { set failure = $e }
        }
    }
    if (builtin:not-eq $failure $nil) {
        builtin:fail $failure
    }
}
fn __kaz_complete {|sub word|
    if (or (builtin:eq $word '') (str:has-prefix $word .)) {
        builtin:return
    }
    if (str:has-prefix $word -) {
        if (builtin:eq $sub pick) { builtin:put {PICK_SWITCHES} } else { builtin:put {JUMP_SWITCHES} }
        builtin:return
    }
    try {
        (builtin:external $__kaz_shell) list --complete --limit {LIMIT} -- $word 2> /dev/null | builtin:each {|line|
            var parts = [(str:split "\t" $line)]
            edit:complex-candidate $parts[0] &display=$parts[0]'  '$parts[1]
        }
    } catch {
    }
}
#@ for each function
fn {NAME} {|@args|
    if (and (builtin:not-eq $args []) (builtin:has-value [-h --help --version] $args[0])) {
        if (builtin:eq $args[0] --version) {
            builtin:echo {VERSION}
        } else {
            builtin:echo {HELP}
        }
        builtin:return
    }
    __kaz_run {SUB} $@args
}
# Only the interactive shell has edit:; a script takes the functions from
# eval's &on-end instead, and this part fails there, in ?(), which unlike a
# try block sees the functions of this level.
builtin:nop ?(builtin:eval 'edit:add-var {NAME}~ ${NAME}~; set edit:completion:arg-completer[{NAME}] = {|@words| __kaz_complete {SUB} $words[-1] }')
