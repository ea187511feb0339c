# The rows of cases.tsv as the lines a tcsh user would type, each followed
# by its checks: an alias takes the words as they were typed (a variable
# named on the line reaches it as its name), so jump.tcsh sources these
# lines instead of calling the aliases with the table's fields. A word is
# quoted only where tcsh would read it as more than text, as a user types it
# (a leading ~/ is left for tcsh to read). A directory that begins with / is
# itself, any other one lies in the fixture. A row that tcsh is to end
# otherwise is named in the variable otherwise: the row's function and
# arguments, the status and the directory, separated by tabs.
# Run as: awk [-v otherwise='WHAT<tab>STATUS<tab>DIRECTORY'] -f csh_cases.awk cases.tsv > cases.csh
function quoted(text) {
    gsub(/'/, "'\\''", text)
    gsub(/!/, "\\!", text)
    return "'" text "'"
}
function typed(word) {
    if (word ~ /^~\//) return "~/" typed(substr(word, 3))
    return word ~ /^[A-Za-z0-9_.\/%^,+:=@-]+$/ ? word : quoted(word)
}
BEGIN { FS = "\t" }
/^#/ || /^$/ { next }
{
    line = $3
    what = $3
    for (i = 4; i <= NF; i++) {
        line = line " " typed($i)
        what = what " " $i
    }
    if (otherwise != "") {
        split(otherwise, instead, "\t")
        if (instead[1] == what) { $1 = instead[2]; $2 = instead[3] }
    }
    print line
    print "set st = $status"
    print "check " quoted(what ": status") " " quoted($1) " \"$st\""
    where = $2 ~ /^\// ? quoted($2) : "\"$base/\"" quoted($2)
    print "check " quoted(what ": where") " " where " \"$cwd\""
}
