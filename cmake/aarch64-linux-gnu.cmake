# Cross build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu,
# linked statically to run under qemu-aarch64-static: the key search's NEON
# kernel is checked there.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NIBRING_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
