# Packages through the standard `package` target: a Debian package on Linux,
# a .zip of the .exe files on Windows. What goes in is what the install rules
# install, so every tool with an install rule is packaged without a list here.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME nibring)
set(CPACK_PACKAGE_VENDOR "the nibring developers")
set(CPACK_PACKAGE_CONTACT "the nibring developers <nibring@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nibble cipher with a 40-bit key, shown step by step")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

# The README goes in with its links pointing at what is installed beside it.
set(NIBRING_INSTALLED_README ${PROJECT_BINARY_DIR}/doc/README.md)
find_program(NIBRING_PANDOC_FOR_README pandoc)
# The pages installed beside it with the handout (docs/CMakeLists.txt), comma-separated.
set(installed_beside "keysearch.md,performance.md,web.md,worksheet.md,web-page.png")
if(NOT NIBRING_PANDOC_FOR_README)
  set(installed_beside "")
endif()
add_custom_command(OUTPUT ${NIBRING_INSTALLED_README}
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUT=${NIBRING_INSTALLED_README}
          "-DINSTALLED=${installed_beside}" -DHANDOUT_HTML=$<BOOL:${NIBRING_PANDOC_FOR_README}>
          -P ${PROJECT_SOURCE_DIR}/cmake/installed-readme.cmake
  VERBATIM
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/installed-readme.cmake)
add_custom_target(installed-readme ALL DEPENDS ${NIBRING_INSTALLED_README})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  install(FILES ${NIBRING_INSTALLED_README} ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Windows has no man(1): each installed program's page goes in as text too.
  find_program(NIBRING_GROFF groff)
  if(NIBRING_GROFF)
    file(GLOB pages ${PROJECT_SOURCE_DIR}/man/*.1)
    set(page_texts)
    foreach(page IN LISTS pages)
      get_filename_component(program ${page} NAME_WE)
      if(TARGET ${program})
        set(page_text ${PROJECT_BINARY_DIR}/${program}.txt)
        add_custom_command(
          OUTPUT ${page_text}
          COMMAND ${CMAKE_COMMAND} -DGROFF=${NIBRING_GROFF} -DPAGE=${page} -DOUT=${page_text} -P
                  ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
          DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
          VERBATIM)
        list(APPEND page_texts ${page_text})
      endif()
    endforeach()
    add_custom_target(manual_text ALL DEPENDS ${page_texts})
    install(FILES ${page_texts} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    message(WARNING "groff not found (Debian package groff-base): the .zip gets no text pages")
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary above is the synopsis line; this is the text under it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "nibring reads a key as ten hexadecimal digits and one line of text,
encrypts the line in place four bits at a time, decrypts it again, and
prints every stage on the way: the key as entered and as used, the three
tables of the key schedule, and the text before and after each pass.
.
It is for people learning or teaching how such a cipher works; it is a
demonstration, not a tool for keeping anything secret. Companion tools
built on the same code come with it.")

  # Debian wants the licence as share/doc/<package>/copyright and a
  # changelog compressed to the maximum, without a time stamp.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "\n$" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: nibring

Files: *
Copyright: 2026 the nibring developers
License: Expat
 ${licence}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress-manuals.cmake
                              ${PROJECT_SOURCE_DIR}/cmake/tidy-package.cmake)
  set(CPACK_NIBRING_OBJCOPY ${CMAKE_OBJCOPY})
  execute_process(COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${NIBRING_INSTALLED_README} ${PROJECT_BINARY_DIR}/debian/copyright
                ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
