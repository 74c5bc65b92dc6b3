# Fails when the page is above its cap, naming its size.
#   cmake -DPAGE=build-web/nibring.html -DCAP=400000 -P page_size.cmake
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "no page at ${PAGE}: cmake --build --preset web")
endif()
file(SIZE "${PAGE}" size)
if(size GREATER CAP)
  math(EXPR over "${size} - ${CAP}")
  message(FATAL_ERROR "${PAGE} is ${size} bytes, ${over} above the page's cap of ${CAP} bytes")
endif()
message(STATUS "${PAGE} is ${size} bytes, within the cap of ${CAP}")
