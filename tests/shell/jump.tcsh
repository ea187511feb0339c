# End-to-end test of the aliases in tcsh (and csh).
# Run as: tcsh -f jump.tcsh KAZ_SHELL INIT_NAME SHELL
#   INIT_NAME is what kaz-shell init is asked for (tcsh or csh), SHELL the
#   shell that runs this script, started again for the --cmd cases.
# Builds its own drive map and home in a temporary folder (tree.txt); never
# touches the real home directory. The jumps every shell makes are in
# cases.tsv; this script adds what is tcsh's own.
set kaz_shell = "`realpath $1:q`"
set init_name = $2
set shell_binary = $3
set here = "`cd $0:h:q && pwd`"
set base = "`mktemp -d -t kaz-shell-test.XXXXXX`"
foreach dir ("`grep -v '^#' $here:q/tree.txt`")
    mkdir -p "$base/$dir"
end
setenv HOME "$base/home"
setenv KAZ_DRIVES "C=$base/c:D=$base/d"
setenv TMPDIR "$base/tmp"
set results = "$base/results"
touch "$results"

# check WHAT EXPECTED ACTUAL, as a program: its arguments arrive as words.
printf '%s\n' '#\!/bin/sh' 'if [ "$2" = "$3" ]; then echo "ok   $1"; echo ok >> "$4"; else echo "FAIL $1: expected [$2], got [$3]"; echo FAIL >> "$4"; fi' > "$base/check"
chmod +x "$base/check"
alias check "$base/check"' \!:1 \!:2 \!:3 "$results"'

eval "`$kaz_shell:q init $init_name`"

# The jumps of the table, from drive C's root, typed as a user types them.
awk -f "$here/csh_cases.awk" "$here/cases.tsv" > "$base/cases.csh"
cd "$base/c"
source "$base/cases.csh"
# The same aliases named cd stand in for tcsh's cd; -p is an option of its own.
eval "`$kaz_shell:q init $init_name --cmd cd`"
# The alias hands tcsh's cd no name of its cdpath: that name is a jump.
awk -v otherwise='cd x	0	c/{x}' -f "$here/csh_cases.awk" "$here/cd_cases.tsv" > "$base/cd_cases.csh"
cd "$base/c"
set cdpath = ("$HOME")
source "$base/cd_cases.csh"
unset cdpath
cd "$base/c/Games/Id"
cd -p .. > /dev/null;      check "cd -p ..: tcsh's option" "$base/c/Games" "$cwd"
unalias cd
check "command files removed" x "x`ls -A $base/tmp`"
check "a text is never code" x "x`find $base -name pwned`"
check "no variable of the alias left" "__kaz_shell __kaz_status " "`set | sed -n 's/^\(__kaz_[a-z_]*\).*/\1/p' | tr '\n' ' '`"

# What --help, -h and --version print (the table shows that the aliases
# answer them themselves and stay).
set kaz_version = "`$kaz_shell:q --version | sed 's/^kaz-shell //'`"
cd "$base/c"
# An alias's output is redirected as a whole only in a subshell.
(kaz --help) > "$base/help"
check "--help: the usage text" 1 "`grep -c -F 'Usage:    kaz [-y] [-m[<drive>]] {.} [[<drive>.]<search_string>]' $base/help`"
check "--help: where the manual is" 1 "`grep -c -F 'Manual:    man kaz' $base/help`"
(kaz -h) > "$base/h";     check "-h is --help" x "x`cmp $base/help $base/h`"
check "--version" "kaz $kaz_version" "`kaz --version`"
(kazi --help) > "$base/help"
check "kazi --help" 1 "`grep -c -F 'Usage:    kazi [[<drive>.]<search_string>]' $base/help`"
# Named otherwise, the help is in the names chosen, and the picker is named
# after the jump.
eval "`$kaz_shell:q init $init_name --cmd cd`"
(cd --help) > "$base/help"
check "--cmd cd --help: the examples in its name" 1 "`grep -c -F 'Examples: cd ..., cd games, cd -m' $base/help`"
(cdi --help) > "$base/help"
check "--cmd cd: cdi --help names cd" 1 "`grep -c -F 'It reads the list only: cd -m compiles it.' $base/help`"
unalias cd cdi

# An alias named cd, and no PATH: the alias still moves with the builtin and
# needs no command of the system.
alias cd 'echo not the builtin'
set saved_path = ($path)
set path = ()
kaz games;                set st = $status
set path = ($saved_path)
unalias cd
check "no PATH, cd aliased: status" 0 "$st"
check "no PATH, cd aliased: jumps" "$base/c/Games" "$cwd"

# No file is made, so no folder is needed.
cd "$base/c"
setenv TMPDIR "$base/none"
kaz games;                 set st = $status
setenv TMPDIR "$base/tmp"
check "no temporary folder needed: status" 0 "$st"
check "no temporary folder needed: jumps" "$base/c/Games" "$cwd"

# A redirection of the call reaches kaz-shell (tcsh hands it to the commands
# inside the alias): it refuses, says why, and the shell stays.
cd "$base/c"
kaz games > "$base/out";   set st = $status
check "redirected: status" 1 "$st"
check "redirected: stays" "$base/c" "$cwd"
check "redirected: nothing written" x "x`cat $base/out`"
(kaz games > "$base/out") >& "$base/message"
check "redirected: says so" 1 "`grep -c 'kaz-shell: refusing to jump: its output is redirected' $base/message`"
kaz games < /dev/null;     check "input redirected: jumps" "$base/c/Games" "$cwd"

# The aliases loaded from a copy of kaz-shell that a script then takes the
# place of: kaz-shell ended by a signal (kill -9) leaves nothing behind.
cd "$base/c"
mkdir "$base/stand-in"
cp "$kaz_shell" "$base/stand-in/kaz-shell"
eval "`$base/stand-in/kaz-shell init $init_name`"
printf '#\!/bin/sh\nkill -9 $$\n' > "$base/stand-in/kaz-shell"
kaz games;                 set st = $status
check "kill -9: status" 137 "$st"
check "kill -9: stays" "$base/c" "$cwd"
check "kill -9: nothing left" x "x`ls -A $base/tmp`"
eval "`$kaz_shell:q init $init_name`"

# KAZ_ECHO=1 prints where a move led, on a line of its own after the move,
# on standard output; nothing is printed without a move, or without it. (An
# alias's output is redirected as a whole only in a subshell.)
cd "$base/c"
setenv KAZ_ECHO 1
(kaz games) > "$base/out"
check "KAZ_ECHO=1: the directory" "$base/c/Games" "`cat $base/out`"
check "KAZ_ECHO=1: one line" 1 "`wc -l < $base/out`"
(kaz zzz) > "$base/out"
check "KAZ_ECHO=1 after no move" x "x`cat $base/out`"
foreach value ('' 0 yes)
    setenv KAZ_ECHO "$value"
    (kaz games) > "$base/out"
    check "KAZ_ECHO=$value" x "x`cat $base/out`"
end
# A control character in the name is printed escaped, as kaz-shell list
# shows it, whatever the user's echo_style, which is left as it was.
setenv KAZ_ECHO 1
mkdir "$base/c/ansi`printf '\033'`x"
(kaz -m) >& /dev/null
set echo_style = both
(kaz ansi) > "$base/out"
check "KAZ_ECHO=1: a control escaped" "$base/c/ansi\x1bx" "`cat $base/out`"
check "KAZ_ECHO=1: echo_style as it was" both "$echo_style"
unset echo_style
(kaz ansi) > "$base/out"
check "KAZ_ECHO=1: echo_style unset as it was" 0 "$?echo_style"
unsetenv KAZ_ECHO

# kaz-shell moved away after the aliases were loaded.
mkdir "$base/moved"
cp "$kaz_shell" "$base/moved/kaz-shell"
eval "`$base/moved/kaz-shell init $init_name`"
rm "$base/moved/kaz-shell"
kaz games >& /dev/null;   check "kaz-shell gone: status" 1 "$status"
check "kaz-shell gone: stays" "$base/c" "$cwd"
eval "`$kaz_shell:q init $init_name`"

# Other names: those tcsh keeps for itself are refused, the others work.
foreach option (--cmd --pick-cmd)
    foreach name (jump cd echo set alias if __kaz_x)
        $kaz_shell:q init $init_name $option $name >& "$base/code"
        if ($status == 2) then
            printf '%s\n' "$option '$name' cannot name the $init_name function" > "$base/pattern"
            check "$option $name refused with a word" 1 "`grep -c -F -f $base/pattern $base/code`"
        else
            printf '%s\n' 'eval "`cat $argv[1]`"' "$name games" '""echo $cwd' > "$base/try"
            set outcome = "`cd $base/c && $shell_binary -f $base/try $base/code`"
            check "$option $name works" "$base/c/Games" "$outcome"
            if ("$name" == set || "$name" == alias || "$name" == if || "$name" == __kaz_x) check "$option $name refused" refused accepted
        endif
    end
end

# A directory line longer than a read buffer: 18 names of 125 % each.
mkdir -p "$base/e"
set name = "`printf '%0125d' 0 | tr 0 %`"
set deep = "$base/e"
foreach level (1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18)
    set deep = "$deep/$name"
    mkdir "$deep"
end
setenv KAZ_DRIVES "C=$base/c:D=$base/d:E=$base/e"
kaz -me
kaz "e.$name";            check "long line: status" 0 "$status"
check "long line: jumps" "$deep" "$cwd"
cd /

set passed = "`grep -c '^ok' $results`"
set failed = "`grep -c '^FAIL' $results`"
rm -rf "$base"
echo "$passed passed, $failed failed"
if ($failed != 0) exit 1
exit 0
