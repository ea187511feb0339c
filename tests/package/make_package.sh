# What the package checks share, sourced after check.sh with build and
# source_dir set: the version the build stamps on its packages, and
# make_package GENERATOR FILE, which makes FILE afresh with cpack -G
# GENERATOR and ends the script when the build is no release or cpack makes
# nothing of that name.
version=$(sed -n 's/^project(kaz VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
make_package() {
    # A package is made of what users run: not of a Debug or sanitizer build.
    if ! grep -Eqx 'CMAKE_BUILD_TYPE:STRING=(Release)?' "$build/CMakeCache.txt" ||
       ! grep -qx 'KAZ_SANITIZE:BOOL=OFF' "$build/CMakeCache.txt"; then
        echo "FAIL $build is no Release build"
        exit 1
    fi
    rm -f "$2"
    (cd "$build" && cpack -G "$1" > /dev/null) || { echo "FAIL cpack -G $1"; exit 1; }
    check "the package's name" yes "$([ -f "$2" ] && echo yes)"
    [ -f "$2" ] || exit 1
}
