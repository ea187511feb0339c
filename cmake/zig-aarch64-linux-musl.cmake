# Linux on aarch64 with musl, linked whole, built with zig c++ and its
# libc++: the programs of the aarch64 archive. Its tests run under
# qemu-aarch64-static where CMAKE_CROSSCOMPILING_EMULATOR names it.
#   cmake --preset musl-aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KAZ_ZIG_TARGET aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig/zig-toolchain.cmake)
# The package's programs are stripped by the target's own strip, which
# Debian's cross binutils (with g++-aarch64-linux-gnu) provide.
find_program(CMAKE_STRIP NAMES aarch64-linux-gnu-strip)
