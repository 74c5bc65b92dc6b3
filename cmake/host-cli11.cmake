# Included by the cross toolchain files. CLI11, through which the companion
# tools read their options, is header-only, so a cross build can take the
# build machine's copy (Debian libcli11-dev). Its config and headers are
# staged alone in the build tree, so that no other header of the build
# machine comes into the include path, and CLI11_DIR points there.
set(nibring_host_cli11 /usr/share/cmake/CLI11)
get_property(nibring_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT nibring_in_try_compile AND EXISTS ${nibring_host_cli11}/CLI11Config.cmake
   AND EXISTS /usr/include/CLI/CLI.hpp)
  set(nibring_stage ${CMAKE_BINARY_DIR}/host-cli11)
  # The config finds the headers in include/, three levels above itself.
  file(COPY ${nibring_host_cli11} DESTINATION ${nibring_stage}/share/cmake)
  file(MAKE_DIRECTORY ${nibring_stage}/include)
  if(NOT EXISTS ${nibring_stage}/include/CLI)
    file(CREATE_LINK /usr/include/CLI ${nibring_stage}/include/CLI SYMBOLIC)
  endif()
  set(CLI11_DIR ${nibring_stage}/share/cmake/CLI11 CACHE PATH "CLI11 staged for the cross build")
endif()
