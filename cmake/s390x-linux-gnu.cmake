# Cross build for big-endian 64-bit IBM Z Linux with Debian's
# g++-s390x-linux-gnu, linked statically to run under qemu-s390x-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(NIBRING_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x-static)
