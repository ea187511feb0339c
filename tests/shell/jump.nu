# End-to-end test of the commands in nushell.
# Run as: nu -n jump.nu KAZ_SHELL
# nushell knows only the commands of files it has sourced before it parses a
# script, so the script runs twice. The first run builds its own drive map
# and home in a temporary folder (tree.txt, and names of nushell's own),
# saves what kaz-shell init nushell prints and a config.nu that sources it,
# and starts nushell again on this script with that config, as users load
# the commands; that run makes the checks. It never touches the real home
# directory. The jumps every shell makes are in cases.tsv; this script adds
# what is nushell's own, each case that needs other code in a new nushell.
const here = path self .

# Names that nushell reads as more than text, beside those of tree.txt.
const odd_names = ['say "hi"', 'f(x)', 'a;b', 'p|q', '#hash', 'été']

def rows [table: string] {
    open --raw ($here | path join $table) | lines | where {|row| $row != '' and not ($row | str starts-with '#') }
}

def main [kaz_shell: string, base?: string] {
    if $base == null { set_up_and_run ($kaz_shell | path expand) } else { checks $kaz_shell $base }
}

def set_up_and_run [kaz_shell: string] {
    let base = mktemp --directory --tmpdir 'kaz-shell-test.XXXXXX'
    for dir in (rows tree.txt) { mkdir ($base | path join $dir) }
    for dir in $odd_names { mkdir ($base | path join c $dir) }
    let code = $base | path join kaz.nu
    ^$kaz_shell init nushell | save $code
    $"source ($code | to nuon)\n" | save ($base | path join config.nu)
    let environment = {
        HOME: ($base | path join home)
        KAZ_DRIVES: $"C=($base)/c:D=($base)/d"
        TMPDIR: ($base | path join tmp)
    }
    let status = with-env $environment {
        try {
            ^$nu.current-exe --config ($base | path join config.nu) ($here | path join jump.nu) $kaz_shell $base
            0
        } catch {|error|
            $error.exit_code? | default 1
        }
    }
    rm --recursive --force --permanent $base
    exit $status
}

def --env check [what: string, expected: any, actual: any] {
    if $expected == $actual {
        print $"ok   ($what)"
        $env.kaz_passed += 1
    } else {
        print $"FAIL ($what): expected ($expected | to nuon), got ($actual | to nuon)"
        $env.kaz_failed += 1
    }
}

# The status a call ends with: 0, or that of the error it raised.
def --env status_of [call: closure] {
    try { do --env $call | ignore; 0 } catch {|error| $error.exit_code? | default 'error' }
}

def leftovers [base: string] { ls --all ($base | path join tmp) | get name }

# What a nushell started afresh does with the code of a file loaded, from
# drive C's root: its status, standard output and standard error.
def in_new_nu [code: string, commands: string] {
    let drive = $env.KAZ_DRIVES | parse 'C={root}:{rest}' | get 0.root
    ^$nu.current-exe -n -c $"source ($code | to nuon)\ncd ($drive | to nuon)\n($commands)" | complete
}

def init_code [base: string, kaz_shell: string, name: string, options: list<string> = []] {
    let code = $base | path join $'($name).nu'
    ^$kaz_shell init nushell ...$options | save --force $code
    $code
}

def checks [kaz_shell: string, base: string] {
    $env.kaz_passed = 0
    $env.kaz_failed = 0
    let c = $base | path join c

    # The jumps of the table, from drive C's root.
    cd $c
    for row in (rows cases.tsv) {
        let field = $row | split row "\t"
        let arguments = $field | skip 3
        let status = status_of {
            if $field.2 == 'kazi' { kazi ...$arguments } else { kaz ...$arguments }
        }
        let what = $field | skip 2 | str join ' '
        check $'($what): status' ($field.0 | into int) $status
        check $'($what): where' ($base | path join $field.1) $env.PWD
    }
    check 'nothing left in TMPDIR' [] (leftovers $base)
    check 'a text is never code' [] (glob $'($base)/**/pwned')

    # Names that nushell would read as more than text, typed quoted.
    cd $c
    for name in $odd_names {
        let status = status_of { kaz $name }
        check $'($name): status' 0 $status
        check $'($name): where' ($c | path join $name) $env.PWD
    }

    # What --help, -h and --version give (the table shows that the commands
    # answer them themselves and stay): text, for a pipeline or the screen.
    let version = ^$kaz_shell --version | str replace 'kaz-shell ' ''
    let help = kaz --help
    check '--help: the usage text' true ($help | str contains 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]')
    check '--help: where the manual is' true ($help | str contains 'Manual:    man kaz')
    check '-h is --help' $help (kaz -h)
    check '--version' $'kaz ($version)' (kaz --version)
    check 'kazi --help' true (kazi --help | str contains 'Usage:    kazi [[<drive>.]<search_string>]')
    check 'kazi --version' $'kaz ($version)' (kazi --version)

    # Tab: the list's words for the word at the end of the line, quoted for
    # the line where nushell would read more than text, each with its path.
    let offered = {|line| __kaz_complete_kaz $line | get completions.value }
    check 'complete a last name' ['Games'] (do $offered 'kaz gam')
    check 'complete another drive' ['d.Work'] (do $offered 'kaz d.wo')
    check 'complete a name with a blank' ["'My Docs'"] (do $offered 'kaz doc')
    check 'complete a word typed in quotes' ["'My Docs'"] (do $offered 'kaz "my d"')
    check 'complete after a quoted word' ['Games'] (do $offered "kaz 'a b' gam")
    check 'complete a quote' [('"quo' + "'" + 'te"')] (do $offered 'kaz quo')
    check 'complete shows the path' [$'($c)/My Docs'] (__kaz_complete_kaz 'kaz doc' | get completions.description)
    check 'complete in rank order' ['/Work/Notes', '/Old/Notes'] (do $offered 'kaz note')
    check 'complete a dash: the switches' ['-m', '-y', '--help', '--version'] (do $offered 'kaz -')
    check 'complete a dash for kazi' ['--help', '--version'] (__kaz_complete_kazi 'kazi -' | get completions.value)
    check 'complete nothing for a move up' [] (do $offered 'kaz ..')
    check 'complete nothing unlisted' [] (do $offered 'kaz zzz')
    # Each word, typed as offered, reaches its directory.
    let code = $base | path join kaz.nu
    for name in ($odd_names | append ['My Docs', "quo'te", 'cost$5', '{x}', 'b{1,2}', 'R&D']) {
        let typed = do $offered $'kaz ($name)' | first
        let run = in_new_nu $code $'kaz ($typed); print $env.PWD'
        check $'complete ($name): reaches it' $'($c)/($name)' ($run.stdout | str trim --right --char "\n")
    }

    # The file is a module too: use brings in the two commands alone (nushell
    # names a module after its file, which cannot export a command of that name).
    let module = $base | path join .kaz.nu
    cp $code $module
    let used = ^$nu.current-exe -n -c $"use ($module | to nuon) *\ncd ($c | to nuon)\nkaz games\nprint $env.PWD\nprint \(scope commands | where name =~ '^__kaz' | length\)" | complete
    check 'use FILE *: jumps, no helper in sight' $"($c)/Games\n0\n" $used.stdout

    # KAZ_ECHO=1 prints the directory moved to, one line on standard output.
    check 'KAZ_ECHO=1: the directory' $"($c)/Games\n" (with-env {KAZ_ECHO: '1'} { in_new_nu $code 'kaz games' } | get stdout)
    check 'KAZ_ECHO unset: nothing' '' (in_new_nu $code 'kaz games' | get stdout)
    check 'KAZ_ECHO=1, no move: nothing' '' (with-env {KAZ_ECHO: '1'} { in_new_nu $code 'kaz -m' } | get stdout)
    # A control character in the name is printed escaped, as kaz-shell list
    # shows it (nushell's cd cannot enter a name that holds ESC or a C0
    # control: a C1 control, U+009B, it can).
    ^mkdir ($c | path join "c1\u{9b}x")
    in_new_nu $code 'kaz -m' | ignore
    check 'KAZ_ECHO=1: a control escaped' $"($c)/c1\\xc2\\x9bx\n" (with-env {KAZ_ECHO: '1'} { in_new_nu $code 'kaz c1' } | get stdout)

    # One process a jump: no command of the system is needed.
    cd $c
    let saved_path = $env.PATH
    $env.PATH = [($base | path join empty)]
    let st = status_of { kaz games }
    $env.PATH = $saved_path
    check 'no PATH: status' 0 $st
    check 'no PATH: jumps' $'($c)/Games' $env.PWD

    # kaz-shell moved away after the commands were loaded.
    mkdir ($base | path join moved)
    cp $kaz_shell ($base | path join moved kaz-shell)
    let moved = init_code $base ($base | path join moved kaz-shell) moved
    rm ($base | path join moved kaz-shell)
    let run = in_new_nu $moved 'try { kaz games } catch {|error| print $error.msg; exit 1 }'
    check 'kaz-shell gone: status' 1 $run.exit_code
    check 'kaz-shell gone: message' $"kaz-shell: cannot run '($base)/moved/kaz-shell': it was moved or deleted; load the function again from where it is now\n" $run.stdout

    # kaz-shell alone, in a folder whose name holds what a nushell string
    # escapes or could take for code: the code names it exactly.
    let odd = $base | path join "odd \" \\ $(x) \t 'é'" bin
    mkdir $odd
    ^cp $kaz_shell ($odd | path join kaz-shell)
    let alone = init_code $base ($odd | path join kaz-shell) alone
    check 'kaz-shell alone: jumps' $"($c)/Games\n" (in_new_nu $alone 'kaz games; print $env.PWD' | get stdout)
    check 'kaz-shell alone: completes' "'My Docs'\n" (in_new_nu $alone "print (__kaz_complete_kaz 'kaz doc' | get completions.value | str join)" | get stdout)

    # kaz-shell's answer as it may come: the command moves only for a whole
    # line, and fails for any other without moving. nushell counts a program
    # ended by SIGPIPE as one that succeeded: only the missing line tells.
    let stand_ins = [
        [what, script, expected];
        ['killed outright', 'echo "$HOME"; kill -KILL $$', -9]
        ['ended by SIGPIPE before the line', 'kill -PIPE $$', "kaz-shell: couldn't read the directory from its output; the shell stays where it was"]
        ['a line cut short', 'printf %s "$HOME"', "kaz-shell: couldn't read the directory from its output; the shell stays where it was"]
        ['a line nushell cannot read', 'printf "\\303\\251\\377\\n"', "kaz-shell: nushell cannot be given a directory whose path is not UTF-8; the shell stays where it was"]
    ]
    mkdir ($base | path join stand-in)
    let stand_in = $base | path join stand-in kaz-shell
    cp $kaz_shell $stand_in
    let stand_in_code = init_code $base $stand_in stand-in
    for case in $stand_ins {
        $"#!/bin/sh\n($case.script)\n" | save --force $stand_in
        let run = in_new_nu $stand_in_code 'print (try { kaz games; "no failure" } catch {|error| $error.exit_code? | default $error.msg }); print $env.PWD'
        let said = $run.stdout | lines
        check $'kaz-shell ($case.what): a failure' true (($said.0? | default '') | str contains ($case.expected | into string))
        check $'kaz-shell ($case.what): stays' $c ($said.1? | default '')
    }
    # kaz-shell's standard error is nushell's own, not a pipe nushell copies.
    "#!/bin/sh\nif [ /proc/$$/fd/2 -ef /proc/$PPID/fd/2 ]; then echo \"$HOME\"; else echo \"$HOME/x\"; fi\n" | save --force $stand_in
    check "kaz-shell's standard error is nushell's" $"($base)/home\n" (in_new_nu $stand_in_code 'kaz games; print $env.PWD' | get stdout)

    # Other names. Names the code relies on are refused with a word; others work.
    let jump = init_code $base $kaz_shell jump [--cmd jump --pick-cmd pickone]
    check '--cmd jump, --pick-cmd pickone' $"($c)/Games\n($c)/Games/Id\n" (in_new_nu $jump 'jump games; print $env.PWD; pickone id; print $env.PWD' | get stdout)
    for option in ['--cmd', '--pick-cmd'] {
        for name in ['if', 'def', 'source', 'use', 'print', 'tee', 'job', 'str', 'null', '__kaz_x', 'ls', 'kaz-shell'] {
            let init = ^$kaz_shell init nushell $option $name | complete
            let refused = $init.exit_code == 2
            check $'($option) ($name): refused' ($name not-in ['ls', 'kaz-shell']) $refused
            if $refused {
                check $'($option) ($name): with a word' true ($init.stderr | str starts-with $"kaz-shell: ($option) '($name)' cannot name the nushell function")
            } else {
                let named = init_code $base $kaz_shell named [$option $name]
                check $'($option) ($name): works' $"($c)/Games\n" (in_new_nu $named $'($name) games; print $env.PWD' | get stdout)
            }
        }
    }

    # Named cd, the command leaves to nushell's cd what cd takes: nothing, -,
    # a directory, cd's switches; any other text is a search.
    let cd = init_code $base $kaz_shell cd [--cmd cd]
    ^ln -s ($c | path join Games) ($c | path join link)
    let cases = [
        [commands, expected];
        ['cd Games; cd Id', $'($c)/Games/Id']
        ['cd games', $'($c)/Games']
        ['cd Games/Id; cd ..', $'($c)/Games']
        ['cd Games/Id; cd ...', $c]
        ['cd Games; cd -', $c]
        ['cd', ($base | path join home)]
        ['cd link', $'($c)/link']
        ['cd -P link', $'($c)/Games']
        ['cd docs', $'($c)/My Docs']
    ]
    for case in $cases {
        check $'--cmd cd: ($case.commands)' $"($case.expected)\n" (in_new_nu $cd $'($case.commands); print $env.PWD' | get stdout)
    }
    check '--cmd cd: --version' $"kaz ($version)\n" (in_new_nu $cd 'cd --version | print' | get stdout)
    check '--cmd cd: --help' true (in_new_nu $cd 'cd --help | print' | get stdout | str contains 'cd -h, --help: this text')
    let run = in_new_nu $cd 'cd zzz; print $env.PWD'
    check '--cmd cd: nothing found' [1, ''] [$run.exit_code, $run.stdout]

    # A directory line longer than a read buffer: 18 names of 125 % each.
    let name = 1..125 | each { '%' } | str join
    let deep = 1..18 | reduce --fold ($base | path join e) {|_, path| $path | path join $name }
    mkdir $deep
    $env.KAZ_DRIVES = $"C=($base)/c:D=($base)/d:E=($base)/e"
    kaz -me
    kaz $'e.($name)'
    check 'long line: jumps' $deep $env.PWD
    cd $c

    check 'nothing left in TMPDIR at the end' [] (leftovers $base)
    print $'($env.kaz_passed) passed, ($env.kaz_failed) failed'
    if $env.kaz_failed != 0 { exit 1 }
}
