# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu (not
# g++-multilib, which conflicts with every Debian cross compiler). Linked
# statically, the programs run on a 64-bit kernel without an i386 libc.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NIBRING_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-static-cross.cmake)
