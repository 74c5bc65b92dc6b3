# Run by the build, not by configure: renders the handout to one printable
# HTML file where pandoc is installed now, so that installing pandoc later
# needs no new configure. The pages it links to are copied beside it.
# -DSOURCE=docs/ -DOUT=the HTML file -DLINKED="pages;it;links;to"
find_program(pandoc pandoc)
if(NOT pandoc)
  message(STATUS "pandoc not found (Debian package pandoc): the printable handout reading-a-run.html is not built")
  return()
endif()

get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
foreach(page IN LISTS LINKED)
  configure_file("${SOURCE}/${page}" "${out_dir}/${page}" COPYONLY)
endforeach()

# Only when an input is newer than the HTML: pandoc takes a second or two.
file(GLOB inputs "${SOURCE}/reading-a-run.md" "${SOURCE}/handout/print.html" "${SOURCE}/handout/*.svg")
set(stale FALSE)
foreach(input IN LISTS inputs)
  if(NOT EXISTS "${OUT}" OR "${input}" IS_NEWER_THAN "${OUT}")
    set(stale TRUE)
  endif()
endforeach()
if(NOT stale)
  return()
endif()

message(STATUS "Rendering the handout to ${OUT}")
execute_process(
  COMMAND "${pandoc}" --standalone --self-contained --fail-if-warnings --to=html
          "--resource-path=${SOURCE}" "--include-in-header=${SOURCE}/handout/print.html"
          "--output=${OUT}.part" "${SOURCE}/reading-a-run.md"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}.part")
  message(FATAL_ERROR "pandoc could not render the handout (status ${result})")
endif()
file(RENAME "${OUT}.part" "${OUT}")
