# The jump and the picking function for elvish, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). They are loaded by eval (kaz-shell init elvish | slurp)
# and handed to the interactive namespace with edit:add-var.
#
# path:temp-file creates the command file (a new private file of a random
# name, opened, never one that was there), so the jump is the one call of
# the other shells: kaz-shell jump on that file, then the line it left
# (empty when the shell stays) is read through the file still open. Status 0
# or 1 means "go to the line". Every builtin is reached as builtin:..., past
# functions of the user's. elvish's completion keeps every word the list
# gives for the text, whatever the case typed (its matcher, below).
#
# A failure is elvish's failing status, an exception: kaz-shell's own (it
# exited with 1 after its message, 126 or 127 when it could not be run, or
# a signal ended it), thrown again from the function's first level, where
# kaz-shell was called, so that elvish's traceback shows that call and the
# user's line and nothing of the helpers. A file that kaz-shell could not
# remove (kill -9) is removed.
#
# A function named cd stands in for the builtin: no argument, "-" and a
# directory go to builtin:cd with its meaning (elvish's cd has no "-" and
# fails there); anything else is a jump. With KAZ_ECHO=1 the function prints
# the directory after a move, as kaz-shell shows it on a second line (control
# characters escaped); a failed write of it changes no status: the move was
# made.
use builtin
use path
use file
use str
set-env KAZ_PREFER_EXACT 1  #@ prefer-exact
var __kaz_shell = {KS}
# The command file of a jump: a new file in TMPDIR, open.
fn __kaz_command_file {
    if (builtin:not (path:is-regular $__kaz_shell)) {
        builtin:fail {CANNOT_RUN}
    }
    var folder = /tmp
    if (and (builtin:has-env TMPDIR) (builtin:not-eq (builtin:get-env TMPDIR) '')) {
        set folder = (builtin:get-env TMPDIR)
    }
    try {
        path:temp-file &dir=$folder 'kaz.*'
    } catch {
        builtin:fail "kaz-shell: couldn't create a command file in '"$folder"'"
    }
}
# After kaz-shell: goes to the line it left, and puts what the function is
# to throw ($ok when nothing failed) and how the directory moved to is shown
# (empty when the shell did not move or nothing is to be shown).
fn __kaz_finish {|command-file failure|
    var lines = [(str:split "\n" (str:trim-suffix (builtin:slurp < $command-file) "\n"))]
    file:close $command-file
    var dir = $lines[0]
    var reason = [&type=ok]
    if (builtin:not $failure) {
        set reason = $failure[reason]
    }
    if (builtin:eq $reason[type] external-cmd/signaled) {
        # A signal ended kaz-shell before it could remove the file (kill -9).
        if (path:is-regular $command-file[name]) {
            builtin:nop ?((builtin:external rm) -f -- $command-file[name])
        }
    }
    var moves = (or (builtin:eq $reason[type] ok) (and (builtin:eq $reason[type] external-cmd/exited) (builtin:eq (builtin:to-string $reason[exit-status]) 1)))
    var shown = ''
    if (and $moves (builtin:not-eq $dir '')) {
        var entered = ?(builtin:cd $dir)
        if (builtin:bool $entered) {
            if (> (builtin:count $lines) 1) { set shown = $lines[1] }
        } elif $failure {
            set failure = $entered
        }
    }
    builtin:put $failure $shown
}
# elvish keeps the candidates that its matcher for arguments accepts, by
# default those that begin with the text as typed, case and all. The list's
# candidates for a text already match it, without case and anywhere in the
# name, so all of them are kept: the completion below notes the text it
# answered, and the matcher keeps every candidate for that text once; for
# everything else it asks the matcher there was before (the user's, or
# elvish's own).
var __kaz_answered = $nil
fn __kaz_complete {|sub word|
    if (or (builtin:eq $word '') (str:has-prefix $word .)) {
        builtin:return
    }
    if (str:has-prefix $word -) {
        if (builtin:eq $sub pick) { builtin:put {PICK_SWITCHES} } else { builtin:put {JUMP_SWITCHES} }
        builtin:return
    }
    var found = []
    try {
        set found = [((builtin:external $__kaz_shell) list --complete --limit {LIMIT} -- $word 2> /dev/null | builtin:each {|line|
            var parts = [(str:split "\t" $line)]
            edit:complex-candidate $parts[0] &display=$parts[0]'  '$parts[1]
        })]
    } catch {
    }
    if (builtin:not-eq $found []) { set __kaz_answered = $word }
    builtin:put $@found
}
builtin:nop ?(builtin:eval 'var prior = $edit:match-prefix~; if (builtin:has-key $edit:completion:matcher argument) { set prior = $edit:completion:matcher[argument] } elif (builtin:has-key $edit:completion:matcher "") { set prior = $edit:completion:matcher[""] }; set edit:completion:matcher[argument] = {|seed| if (builtin:eq $__kaz_answered $seed) { set __kaz_answered = $nil; builtin:each {|_| builtin:put $true } } else { $prior $seed } }')
#@ for each function
fn {NAME} {|@args|
    if (or (builtin:eq $args []) (builtin:eq $args[0] -) (path:is-dir &follow-symlink=$true $args[0])) {  #@ cd
        builtin:cd $@args  #@ cd
        builtin:return  #@ cd
    }  #@ cd
    if (and (builtin:not-eq $args []) (builtin:has-value [-h --help --version] $args[0])) {
        if (builtin:eq $args[0] --version) {
            builtin:echo {VERSION}
        } else {
            builtin:echo {HELP}
        }
        builtin:return
    }
    var command-file = (__kaz_command_file)
    var failure = ?((builtin:external $__kaz_shell) {SUB} $command-file[name] $@args)
    var shown = ''
    set failure shown = (__kaz_finish $command-file $failure)
    if (builtin:not-eq $shown '') {
        try {
            builtin:echo $shown
        } catch e {
            var why = (str:trim-suffix (str:trim-prefix (builtin:to-string $e[reason]) '<unknown ') '>')
            builtin:echo >&2 "kaz-shell: couldn't print the directory moved to: "$why
        }
    }
    builtin:fail $failure
}
# Only the interactive shell has edit:; a script takes the functions from
# eval's &on-end instead, and this part fails there, in ?(), which unlike a
# try block sees the functions of this level.
builtin:nop ?(builtin:eval 'edit:add-var {NAME}~ ${NAME}~; set edit:completion:arg-completer[{NAME}] = {|@words| __kaz_complete {SUB} $words[-1] }')
