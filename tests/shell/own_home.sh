# Runs a test command with HOME in a new temporary folder and the XDG
# folders unset, so below it: the shells write their own state as they start
# (fish its configuration and data folders, xonsh its script cache), before
# a test script can set HOME for itself. Its standard input is /dev/null:
# run from a terminal, a shell that finds the terminal there (elvish) would
# try to take it over and say so into the output a test reads. The folder
# is removed afterwards; the command's status is the status.
# Run as: sh own_home.sh COMMAND [ARGUMENTS...]
home=$(mktemp -d "${TMPDIR:-/tmp}/kaz-test-home.XXXXXX") || exit 1
HOME=$home
export HOME
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
"$@" < /dev/null
status=$?
rm -rf "$home"
exit "$status"
