# Runs in CPack's staging tree after the install and its strip, before the
# Debian package is made: the sections Debian's own strip also removes
# (.comment, the compiler's version; .note), and no folder left empty, such as
# the page's share/nibring/ when the web preset has not built the page.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_NIBRING_OBJCOPY}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy could not remove .comment and .note from ${program}")
  endif()
endforeach()

# Deepest first, so that a folder that held only empty folders goes too.
file(GLOB_RECURSE folders LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB inside LIST_DIRECTORIES true "${folder}/*")
    if(NOT inside)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
