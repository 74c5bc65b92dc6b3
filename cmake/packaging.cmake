# The installed README, and the Windows .zip of the .exe files through the
# standard `package` target. What goes in is what the install rules install,
# so every tool with an install rule is packaged without a list here. The
# Debian packages are made from debian/ with Debian's own tools
# (dpkg-buildpackage), not here.
include(GNUInstallDirs)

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

if(NOT WIN32)
  install(FILES ${NIBRING_INSTALLED_README} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  return()
endif()

set(CPACK_PACKAGE_NAME nibring)
set(CPACK_PACKAGE_VENDOR "the nibring developers")
set(CPACK_PACKAGE_CONTACT "the nibring developers <nibring@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "nibble cipher with a 40-bit key, shown step by step")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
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
include(CPack)
