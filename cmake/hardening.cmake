# Debian's hardening flags, as dpkg-buildflags gives them for
# DEB_BUILD_MAINT_OPTIONS=hardening=+all: fortified libc calls, the stack
# protector (and stack-clash and control-flow protection where the compiler
# has them), a read-only relocation table bound at start. Only those flags are
# taken: the optimisation level, -g and the prefix maps stay the presets'.
option(NIBRING_HARDENING "Build with Debian's hardening flags from dpkg-buildflags" OFF)
if(NOT NIBRING_HARDENING OR WIN32 OR EMSCRIPTEN)
  return()
endif()

find_program(NIBRING_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT NIBRING_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found (Debian package dpkg-dev): the build is not hardened")
  return()
endif()

set(hardening_compile)
set(hardening_link)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${NIBRING_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE=|^-fstack-protector|^-fstack-clash-protection$|^-fcf-protection|^-Werror=format-security$|^-Wformat$")
      list(APPEND hardening_compile ${flag})
    elseif(flag MATCHES "^-Wl,-z,(relro|now)$")
      list(APPEND hardening_link ${flag})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES hardening_compile)
# A fortify level the compiler may already define would clash with ours.
if(hardening_compile MATCHES "-D_FORTIFY_SOURCE=")
  list(PREPEND hardening_compile -U_FORTIFY_SOURCE)
endif()
add_compile_options(${hardening_compile})
add_link_options(${hardening_link})
string(JOIN " " shown ${hardening_compile} ${hardening_link})
message(STATUS "Hardened with dpkg-buildflags: ${shown}")
