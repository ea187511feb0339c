# The jump and the picking command for nushell, and their Tab completion;
# kaz-shell init prints them with the words filled in (README.md in this
# folder says how). Users save the code to a file once and source it from
# config.nu: nushell sources only files that exist when it parses its
# configuration. The two commands are exported, so that the file is also a
# module: use FILE * brings in the two and keeps the helpers out of sight.
#
# nushell cannot keep a file open across a command, so the commands pass
# "-" for the command file, as sh and tcsh do: kaz-shell makes no file,
# writes the messages and the question to standard error, which stays
# nushell's own, and one line to standard output, a pipe that nushell
# reads: the directory, or an empty line when the shell stays. The one
# process of a jump is kaz-shell.
#
# nushell gives a program's status only with its whole output (complete,
# which takes standard error too and would hide the question) or as an
# error that keeps none of it. So the output passes through tee, which sends
# a copy to this job's mailbox under a tag of the call's own, and do
# --capture-errors raises kaz-shell's status as nushell raises any
# program's: the line is in the mailbox whatever the status. (tee after
# into binary: tee alone would take standard error too.) A line that did
# not come whole is a failure, never a stay: nushell counts a program that
# SIGPIPE ended as one that succeeded.
#
# A failure is an error, as a failed program is in nushell: kaz-shell's own,
# raised again after the move it made, if any (status 1 and quiet; Ctrl-C
# is nushell's interrupted program), or one of the command's own that says
# what went wrong. def --env keeps the move; --wrapped hands every word to
# the command, -h and --help among them; the words are strings, never code.
#
# Names are looked up where this file is sourced: __kaz_cd is the cd that
# stands there, reached past the command when it is itself named cd.
$env.KAZ_PREFER_EXACT = '1'  #@ prefer-exact
alias __kaz_cd = cd

# A word of a completion as it goes on the line: one that nushell would read
# as more than text is quoted.
def __kaz_on_line [word: string] {
    if ($word =~ '^[\w./:,+=%@&^]+$') {
        $word
    } else if not ($word | str contains "'") {
        $"'($word)'"
    } else {
        '"' + ($word | str replace --all '\' '\\' | str replace --all '"' '\"') + '"'
    }
}

# The word the line ends with, its quotes taken off: the text kaz receives.
# The line is read from its start, word by word, so that a quote is never
# taken for the end of another.
def __kaz_last_word [line: string] {
    let piece = '(?:"(?:[^"\\]|\\.)*"|' + "'[^']*'|`[^`]*`|" + '[^\s"' + "'`]+)"
    let open = '(?:"(?:[^"\\]|\\.)*|' + "'[^']*|`[^`]*)?"
    let words = '^\s*(?:' + $piece + '+\s+)*(?<word>' + $piece + '*' + $open + ')$'
    let word = $line | parse --regex $words | get --optional 0.word | default ''
    if ($word | str starts-with '"') {
        $word | str substring 1.. | str replace --regex '"$' '' | str replace --all --regex '\\(.)' '$1'
    } else if ($word | str starts-with "'") or ($word | str starts-with '`') {
        $word | str substring 1.. | str replace --regex "['`]$" ''
    } else {
        $word
    }
}

# Tab for the command name (jump or pick): the list's words for the word at
# the end of the line, each with its path, best first; nothing for an empty
# word or a move up, the switches for a dash. Named cd, a command leaves to
# nushell's own completion what the list does not offer.
def __kaz_complete [name: string, sub: string, line: string] {
    let word = __kaz_last_word $line
    let found = if $word == '' or ($word | str starts-with '.') {
        []
    } else if ($word | str starts-with '-') {
        let switches = if $sub == 'pick' { '{PICK_SWITCHES}' } else { '{JUMP_SWITCHES}' }
        $switches | split row ' ' | each {|switch| {value: $switch} }
    } else {
        let listed = try { ^{KS} list --complete --limit {LIMIT} -- $word | complete | get stdout | lines } catch { [] }
        $listed | each {|entry|
            let parts = $entry | split row "\t"
            {value: (__kaz_on_line $parts.0), description: ($parts.1? | default '')}
        }
    }
    if ($found | is-empty) and $name == 'cd' { return null }
    {options: {sort: false, case_sensitive: false, completion_algorithm: 'substring'}, completions: $found}
}

# A command named cd leaves to nushell's cd what cd itself takes: no word,
# -, a directory, and -P (--help is the command's: nushell's cd can show
# no help of its own past a command of its name).
def __kaz_for_cd [name: string, arguments: list<string>] {
    if $name != 'cd' { return false }
    match $arguments {
        [] => true
        [$first, ..] if $first in ['-', '-P', '--physical'] => true
        [$path] => (($path | path expand | path type) == 'dir')
        _ => false
    }
}

def --env __kaz_builtin_cd [arguments: list<string>] {
    match $arguments {
        [] => { __kaz_cd }
        [$switch] if $switch in ['-P', '--physical'] => { __kaz_cd --physical }
        [$switch, $path] if $switch in ['-P', '--physical'] => { __kaz_cd --physical $path }
        [$path] => { __kaz_cd $path }
        _ => { error make --unspanned {msg: 'cd takes one directory'} }
    }
}

def --env __kaz_run [sub: string, arguments: list<string>] {
    let kaz_shell = {KS}
    if ($kaz_shell | path type) != 'file' {
        error make --unspanned {msg: {CANNOT_RUN}}
    }
    let job = job id
    let tag = random int
    let failure = try {
        # Collected here, the output brings kaz-shell's status with it.
        let output = do --capture-errors {
            ^$kaz_shell $sub '-' ...$arguments | into binary | tee { job send $job --tag $tag }
        }
        null
    } catch {|error|
        $error
    }
    let answer = try { job recv --tag $tag --timeout 0sec } catch { 0x[] }
    let status = if $failure == null { 0 } else { $failure.exit_code? | default 1 }
    if $status in [0, 1] {
        if ($answer | bytes ends-with 0x[0A]) {
            # The directory's line, and with KAZ_ECHO=1 how it is shown.
            let lines = $answer | bytes at 0..-2 | bytes split 0x[0A]
            let bytes = $lines | first
            let line = $bytes | decode utf-8
            # decode puts a mark for a byte it cannot read: another path.
            if ($line | encode utf-8) != $bytes {
                error make --unspanned {msg: "kaz-shell: nushell cannot be given a directory whose path is not UTF-8; the shell stays where it was"}
            }
            if $line != '' {
                __kaz_cd $line
                if ($lines | length) > 1 { print ($lines.1 | decode utf-8) }
            }
        } else if $failure == null {
            error make --unspanned {msg: "kaz-shell: couldn't read the directory from its output; the shell stays where it was"}
        }
    }
    if $failure != null { $failure.raw }
}
#@ for each function

def __kaz_complete_{NAME} [line: string] { __kaz_complete '{NAME}' {SUB} $line }

export def --env --wrapped {NAME} [...arguments: string@__kaz_complete_{NAME}] {
    if (__kaz_for_cd '{NAME}' $arguments) { return (__kaz_builtin_cd $arguments) }
    match $arguments {
        [$first, ..] if $first in ['-h', '--help'] => { return {HELP} }
        [$first, ..] if $first == '--version' => { return {VERSION} }
    }
    __kaz_run {SUB} $arguments
}
