# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu (not
# g++-multilib, which conflicts with every Debian cross compiler). Linked
# statically, the programs run on a 64-bit kernel without an i386 libc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(NIBRING_TRIPLET i686-linux-gnu)
set(CMAKE_C_COMPILER ${NIBRING_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${NIBRING_TRIPLET}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${NIBRING_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/host-cli11.cmake)
