# Renders the manual page as plain text with Windows line ends, for the
# Windows package, where there is no man(1).
#
# usage: cmake -DGROFF=... -DPAGE=... -DOUT=... -P render-manual.cmake
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u -rLL=78n ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
