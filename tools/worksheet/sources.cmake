# The worksheet's values and renderer, with no command line and no files: the
# tool links them, and the page's module compiles the same list under em++.
set(NIBRING_WORKSHEET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/class_set.cpp)
