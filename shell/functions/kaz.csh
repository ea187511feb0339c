# The jump and the picking alias for tcsh and csh; kaz-shell init prints
# them with the words filled in (README.md in this folder says how).
#
# tcsh can neither keep a file open across a command nor read a line
# without starting a process, so its aliases do not hand kaz-shell a command
# file: they pass "-", kaz-shell writes its messages (and the question) to
# standard error and the directory to standard output, and the alias takes
# that line from a command substitution. That substitution is the one
# process of a jump, and no file is made. Status 0 or 1 means "go to the
# line"; a kaz-shell that has gone is reported by tcsh itself ("Command not
# found").
#
# eval "`kaz-shell init tcsh`" joins the lines into one, so every command
# ends with a semicolon, and an alias is one line of single-line ifs: a
# backslash that ends a line here joins it to the next (without the next
# one's indent) when kaz-shell prints it. The arguments reach kaz-shell as
# the words typed (:q), read once by the command substitution, never as
# text tcsh parses again; the path of kaz-shell is kept in a variable, so
# that the alias itself holds nothing but the fixed text below and the
# function's name. ""cd reaches the builtin past an alias named cd. The help
# comes from kaz-shell function-help (tcsh has no printf, and its echo and
# glob read backslashes by a setting of the user's, echo_style); the
# directory moved to is printed by echo with echo_style none, and the
# user's setting is put back.
#
# tcsh hands a redirection of the alias (kaz games > file) to the commands
# inside it, the command substitution among them: kaz-shell then finds its
# output redirected and refuses, since the directory would not reach the
# alias.
#
# An alias named cd stands in for the builtin: no argument, "-", "--", an
# option of tcsh's cd (-p -l -n -v) and a first word that names a directory,
# the words read as tcsh reads them, go to ""cd, which is given the words
# as they were typed (so that tcsh's cd sees its options and "-" unquoted,
# and a command substitution typed in them runs once more); anything else is
# a jump. With KAZ_ECHO=1 the alias prints the directory after a move, as
# kaz-shell shows it on a second line (control characters escaped): the
# substitution's lines are words of their own, the directory's first.
setenv KAZ_PREFER_EXACT 1 ;  #@ prefer-exact
set __kaz_shell = {KS} ;
#@ for each function
alias {NAME} '\
set __kaz_args = (\!*:q) ; \
set __kaz_first = ($__kaz_args:q "") ; \
set __kaz_dir = "" ; \
set __kaz_answer = ("" "") ; \
set __kaz_status = 0 ; \
set __kaz_mode = {SUB} ; \
set __kaz_words = (\!*) ; \  #@ cd
set __kaz_word = ($__kaz_words:q "") ; \  #@ cd
if ($#__kaz_words == 0 || "$__kaz_word[1]" == "-" || "$__kaz_word[1]" == "--" || "$__kaz_word[1]" =~ -[plnv]*) set __kaz_mode = cd ; \  #@ cd
if ("$__kaz_word[1]" != "" && -d "$__kaz_word[1]") set __kaz_mode = cd ; \  #@ cd
if ($__kaz_mode == {SUB} && ("$__kaz_first[1]" == "-h" || "$__kaz_first[1]" == "--help")) set __kaz_mode = help ; \
if ($__kaz_mode == {SUB} && "$__kaz_first[1]" == "--version") set __kaz_mode = version ; \
if ($__kaz_mode == help || $__kaz_mode == version) $__kaz_shell:q function-help $__kaz_mode {SUB} {JUMP} {PICK} ; \
if ($__kaz_mode == {SUB}) set __kaz_answer = ("`$__kaz_shell:q {SUB} - $__kaz_args:q`" "" "") ; \
if ($__kaz_mode == {SUB}) set __kaz_status = $status ; \
if ($__kaz_mode == {SUB}) set __kaz_dir = "$__kaz_answer[1]" ; \
if ("$__kaz_dir" != "" && ! -d "$__kaz_dir") set __kaz_status = 1 ; \
if ("$__kaz_dir" != "" && -d "$__kaz_dir") ""cd "$__kaz_dir" ; \
set __kaz_echo = 0 ; \
if ("$__kaz_dir" != "" && -d "$__kaz_dir" && "$__kaz_answer[2]" != "") set __kaz_echo = 1 ; \
if ($__kaz_echo == 1 && $?echo_style) ""eval set __kaz_style = \"\$echo_style:q\" ; \
if ($__kaz_echo == 1) set echo_style = none ; \
if ($__kaz_echo == 1) ""echo "$__kaz_answer[2]" ; \
if ($__kaz_echo == 1) unset echo_style ; \
if ($?__kaz_style) ""eval set echo_style = \"\$__kaz_style:q\" ; \
unset __kaz_args __kaz_first __kaz_dir __kaz_answer __kaz_echo __kaz_style ; \
if ($__kaz_mode == cd) ""cd \!* ; \  #@ cd
unset __kaz_words __kaz_word ; \  #@ cd
unset __kaz_mode ; \
set status = $__kaz_status\
' ;
