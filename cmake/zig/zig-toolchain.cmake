# What the zig toolchains share: zig's own clang, C library headers and
# libc++ for the target named by the file that includes this one, with
# zig's archiver. zig is found on PATH (ZIG overrides).
#   cmake -S . -B build-macos-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/zig-aarch64-macos.cmake
if(DEFINED ENV{ZIG})
  set(kaz_zig $ENV{ZIG})
else()
  find_program(kaz_zig zig REQUIRED)
endif()
set(CMAKE_C_COMPILER ${kaz_zig} cc -target ${KAZ_ZIG_TARGET})
set(CMAKE_CXX_COMPILER ${kaz_zig} c++ -target ${KAZ_ZIG_TARGET})
# The archiver and its index in the target's own format: an archive for a
# Mach-O link needs the index of a BSD archive.
set(CMAKE_AR ${CMAKE_CURRENT_LIST_DIR}/ar CACHE FILEPATH "zig's archiver")
set(CMAKE_RANLIB ${CMAKE_CURRENT_LIST_DIR}/ranlib CACHE FILEPATH "zig's archive indexer")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
