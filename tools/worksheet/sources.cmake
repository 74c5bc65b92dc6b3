# The worksheet's values and renderer, with no command line and no files: the
# tool links them, and the page's module compiles the same list under em++.
set(NIBRING_WORKSHEET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/class_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vectors.cpp)
# What the renderer takes from tools/common: the page compiles these beside
# it (the tools link them through nibring_tool_support); text_marks.cpp is
# the one list of marked characters the sheets and the page's script share.
set(NIBRING_WORKSHEET_SHARED_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../common/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../common/text_marks.cpp)
