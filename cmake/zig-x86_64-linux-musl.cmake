# Linux on x86-64 with musl, linked whole, built with zig c++ and its libc++.
# The programs run on this machine as they are, so this is no cross build:
# the whole suite runs on them, with GoogleTest built from its sources for
# that C++ library.
#   cmake --preset musl
set(KAZ_ZIG_TARGET x86_64-linux-musl)
set(KAZ_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for musl and libc++")
include(${CMAKE_CURRENT_LIST_DIR}/zig/zig-toolchain.cmake)
