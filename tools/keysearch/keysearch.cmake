# The key search's targets, included from tools/CMakeLists.txt once Highway's
# headers are found (NIBRING_HWY_INCLUDE), with its library if there is one.
add_library(nibring_keysearch STATIC
  keysearch/known_text.cpp
  keysearch/inverse_schedule.cpp
  keysearch/kernel.cpp
  keysearch/kernel_hwy.cpp
  keysearch/search.cpp
  keysearch/window.cpp
  keysearch/progress.cpp
  keysearch/report.cpp
  keysearch/platform.cpp
  keysearch/command_line.cpp)
target_include_directories(nibring_keysearch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(nibring_keysearch PUBLIC nibring_core nibring_tool_support Threads::Threads
  PRIVATE CLI11::CLI11)
target_include_directories(nibring_keysearch SYSTEM PRIVATE ${NIBRING_HWY_INCLUDE})
if(NIBRING_HWY_LIBRARY)
  target_link_libraries(nibring_keysearch PRIVATE ${NIBRING_HWY_LIBRARY})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  # x86 without the library: every target still compiled, the choice made by
  # the kernel's own CPU check (kernel_hwy.cpp).
  target_compile_definitions(nibring_keysearch PRIVATE NIBRING_HWY_OWN_DISPATCH)
else()
  target_compile_definitions(nibring_keysearch PRIVATE NIBRING_HWY_STATIC HWY_COMPILE_ONLY_STATIC)
endif()

add_executable(nibring-keysearch keysearch/main.cpp)
target_link_libraries(nibring-keysearch PRIVATE nibring_keysearch)
set_target_properties(nibring-keysearch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS nibring-keysearch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
