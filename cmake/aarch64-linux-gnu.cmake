# Cross build for Linux on aarch64; its tests run under qemu-aarch64-static:
#   cmake --preset aarch64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
