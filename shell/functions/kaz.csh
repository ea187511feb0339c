# The jump and the picking alias for tcsh and csh; kaz-shell init prints
# them with the words filled in (README.md in this folder says how).
#
# tcsh can neither keep a file open across a command nor read a line
# without starting a process, so its aliases do not hand kaz-shell a command
# file: they pass "-", kaz-shell makes a private one of its own, writes its
# messages (and the question) to standard error and the directory to
# standard output, and the alias takes that line from a command
# substitution. That substitution is the one process of a jump. Status 0 or
# 1 means "go to the line"; a kaz-shell that has gone is reported by tcsh
# itself ("Command not found").
#
# eval "`kaz-shell init tcsh`" joins the lines into one, so every command
# ends with a semicolon, and an alias is one line of single-line ifs: a
# backslash that ends a line here joins it to the next (without the next
# one's indent) when kaz-shell prints it. The arguments reach kaz-shell as
# words (:q), never as text tcsh parses again; the path of kaz-shell is kept
# in a variable, so that the alias itself holds nothing but the fixed text
# below and the function's name. ""cd reaches the builtin past an alias
# named cd. The help comes from kaz-shell function-help (tcsh has no
# printf, and its echo reads backslashes by a setting of the user's).
set __kaz_shell = {KS} ;
#@ for each function
alias {NAME} '\
set __kaz_args = (\!*:q) ; \
set __kaz_first = ($__kaz_args:q "") ; \
set __kaz_dir = "" ; \
set __kaz_status = 0 ; \
set __kaz_mode = {SUB} ; \
if ("$__kaz_first[1]" == "-h" || "$__kaz_first[1]" == "--help") set __kaz_mode = help ; \
if ("$__kaz_first[1]" == "--version") set __kaz_mode = version ; \
if ($__kaz_mode != {SUB}) $__kaz_shell:q function-help $__kaz_mode {SUB} {NAME} ; \
if ($__kaz_mode == {SUB}) set __kaz_dir = "`$__kaz_shell:q {SUB} - $__kaz_args:q`" ; \
if ($__kaz_mode == {SUB}) set __kaz_status = $status ; \
if ("$__kaz_dir" != "" && ! -d "$__kaz_dir") set __kaz_status = 1 ; \
if ("$__kaz_dir" != "" && -d "$__kaz_dir") ""cd "$__kaz_dir" ; \
unset __kaz_args __kaz_first __kaz_dir __kaz_mode ; \
set status = $__kaz_status\
' ;
