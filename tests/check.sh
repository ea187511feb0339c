# What the sh test scripts share, sourced by each: check WHAT EXPECTED ACTUAL
# prints "ok" or "FAIL" with both values, and counts the failures; a script
# ends with [ "$failures" -eq 0 ].
failures=0
check() {
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}
