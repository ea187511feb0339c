# macOS on x86_64, built with zig c++ (no SDK needed):
#   cmake --preset macos-x86_64
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KAZ_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig/zig-toolchain.cmake)
