# A list and its name index written on one processor are read on the others
# with the same choices: the programs of the build folders given (the first
# this machine's own, the others run by qemu-PROCESSOR-static) each compile
# one drive, and every program then jumps on that drive's list and index as
# they stand, as on a drive shared by machines of another byte order, word
# width or alignment. Every program's list and index must be the same bytes,
# and every choice the same, with the index and without it (the scan alone).
# Run as: sh processors.sh BUILD_DIR EMULATED_BUILD_DIR...
# shellcheck disable=SC2046,SC2086 # a program's command is its emulator and its path
. "$(dirname "$0")/../check.sh"
checks=0
expect() { checks=$((checks + 1)); check "$@"; }
base=$(mktemp -d "${TMPDIR:-/tmp}/kaz-processors.XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT

# The command that runs a build's kaz here: through the build's emulator
# where it has one. (Build folders whose paths hold no blanks.)
program_of() {
    emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt")
    echo "$emulator $(cd "$1" && pwd)/kaz"
}
# The processor a build is for: its emulator's, or this machine's.
processor_of() {
    emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt")
    case $emulator in
        *qemu-*-static) emulator=${emulator##*qemu-}; echo "${emulator%-static}" ;;
        *) uname -m ;;
    esac
}

# A drive whose last names repeat (so that its index is small and answers),
# with names beyond ASCII, blanks, a deep path, and a name the scan folds.
drive=$base/c
for i in $(seq 0 59); do
    for sub in src docs "build/Release" "tests/unit" assets "Música/Álbum $i"; do
        mkdir -p "$drive/Project$i/$sub"
    done
done
mkdir -p "$drive/Games/Doom" "$drive/Old/Games" "$drive/a/b/c/d/e/f/g/h/i/j/deep" "$drive/STRASSE" "$drive/Über Alles"
texts="doom games /games games.doom release unit /project4 project4.unit música álbum deep j\\deep über strasse assets zzz"

# The choice of each text by the program run, one line each.
choices() {
    for text in $texts; do
        printf 'kaz %%0\r\n' > "$base/cmd"
        env -i HOME="$base" KAZ_DRIVES="C=$drive" LANG=C.UTF-8 PATH=/usr/bin:/bin $1 "$base/cmd" "$text" > /dev/null
        printf '%s: %s\n' "$text" "$(sed 1d "$base/cmd" | tr -d '\r')"
    done
}

# An index without the four fields of its header that name the list's file,
# nor the header's checksum, which covers them.
index_without_identity() {
    sed -n 1p "$1"
    sed -n 2p "$1" | cut -d ' ' -f 5-7
    tail -n +3 "$1"
}

first=""
for writer in "$@"; do
    writer_name=$(processor_of "$writer")
    rm -f "$drive/dir.lst" "$drive/dir.idx"
    printf 'kaz %%0\r\n' > "$base/cmd"
    env -i HOME="$base" KAZ_DRIVES="C=$drive" LANG=C.UTF-8 PATH=/usr/bin:/bin $(program_of "$writer") "$base/cmd" -m > /dev/null
    expect "$writer_name compiles the drive, with an index" "yes yes" \
        "$([ -s "$drive/dir.lst" ] && echo yes) $([ -s "$drive/dir.idx" ] && echo yes)"
    if [ -z "$first" ]; then
        first=$writer_name
        cp "$drive/dir.lst" "$base/first.lst"
        cp "$drive/dir.idx" "$base/first.idx"
    else
        expect "$writer_name writes the list $first writes" same "$(cmp -s "$base/first.lst" "$drive/dir.lst" && echo same)"
        # The index's header holds the list's size, times and file number,
        # which each compile gives anew, and its checksum; the rest (the
        # records and their chunks' checksums) must be the same bytes.
        index_without_identity "$base/first.idx" > "$base/a"
        index_without_identity "$drive/dir.idx" > "$base/b"
        expect "$writer_name writes the index $first writes" same "$(cmp -s "$base/a" "$base/b" && echo same)"
    fi
    reference=""
    for reader in "$@"; do
        got=$(choices "$(program_of "$reader")")
        if [ -z "$reference" ]; then
            reference=$got
            # Without the index the scan alone chooses the same.
            mv "$drive/dir.idx" "$base/kept.idx"
            expect "the scan alone chooses as the index of $writer_name did" "$reference" "$(choices "$(program_of "$reader")")"
            mv "$base/kept.idx" "$drive/dir.idx"
        fi
        expect "$(processor_of "$reader") reads the list and index of $writer_name" "$reference" "$got"
    done
done
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
