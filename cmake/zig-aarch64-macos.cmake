# macOS on aarch64, built with zig c++ (no SDK needed):
#   cmake --preset macos-aarch64
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KAZ_ZIG_TARGET aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig/zig-toolchain.cmake)
