# Cross build for Linux on s390x; its tests run under qemu-s390x-static:
#   cmake --preset s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
