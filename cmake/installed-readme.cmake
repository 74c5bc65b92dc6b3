# The README as installed beside the documents in share/doc/nibring/: a link
# to a page installed there points at it; a link to a file that stays in the
# source tree becomes its name in code type, so that no installed link dangles.
# In: README (the source), OUT (the copy), INSTALLED (the names installed
# beside it, comma-separated), HANDOUT_HTML (true when reading-a-run.html is).
cmake_minimum_required(VERSION 3.22)
string(REPLACE "," ";" INSTALLED "${INSTALLED}")
file(READ ${README} text)
# A bracket in a CMake list nests, so the links are found by their targets alone.
string(REGEX MATCHALL "\\]\\([^)]*\\)" found "${text}")
string(REPLACE "](" "" found "${found}")
string(REPLACE ")" "" found "${found}")
list(REMOVE_DUPLICATES found)
foreach(target IN LISTS found)
  if(target MATCHES "^(https?|mailto):" OR target MATCHES "^#")
    continue()
  endif()
  get_filename_component(name ${target} NAME)
  if(name STREQUAL "reading-a-run.md" AND HANDOUT_HTML)
    set(name reading-a-run.html)
    list(APPEND INSTALLED reading-a-run.html)
  endif()
  if(name IN_LIST INSTALLED)
    string(REPLACE "](${target})" "](${name})" text "${text}")
  else()
    # [path](path) -> `path` of the source tree; [words](path) -> words (`path`
    # in the source tree); an image keeps its words.
    string(REPLACE "[${target}](${target})" "`${target}` of the source tree" text "${text}")
    string(REGEX REPLACE "!?\\[([^]]*)\\]\\(${target}\\)" "\\1 (`${target}` in the source tree)"
           text "${text}")
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
