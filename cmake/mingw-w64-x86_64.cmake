# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers carry winpthreads, so std::thread works in the companion tools.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIBRING_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIBRING_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIBRING_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NIBRING_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NIBRING_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run under wine on the build machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

include(${CMAKE_CURRENT_LIST_DIR}/host-cli11.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/host-hwy.cmake)
