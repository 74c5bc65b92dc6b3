# Holds CMakePresets.json to what CMake 3.22 (Ubuntu 22.04 LTS) reads: schema
# version 3 at most, no field that a later version added, and a minimum of
# 3.22 at most there and in cmake_minimum_required. The field lists are those
# of CMake's own presets schema for versions 1 to 3.
#
# usage: cmake -DPRESETS=CMakePresets.json -DLISTS=CMakeLists.txt -P presets_v3.cmake
cmake_minimum_required(VERSION 3.19)

set(max_version 3)
set(max_cmake 3.22)

set(top_fields version cmakeMinimumRequired vendor configurePresets buildPresets testPresets)
set(configure_fields name hidden inherits vendor displayName description generator architecture
    toolset binaryDir cmakeExecutable cacheVariables environment warnings errors debug
    toolchainFile installDir condition)
set(configure_warnings_fields dev deprecated uninitialized unusedCli systemVars)
set(configure_errors_fields dev deprecated)
set(configure_debug_fields output tryCompile find)
set(build_fields name hidden inherits vendor displayName description environment configurePreset
    inheritConfigureEnvironment jobs targets configuration cleanFirst verbose nativeToolOptions
    condition)
set(test_fields name hidden inherits vendor displayName description environment configurePreset
    inheritConfigureEnvironment configuration overwriteConfigurationFile output filter execution
    condition)
set(test_output_fields shortProgress verbosity debug outputOnFailure quiet outputLogFile
    labelSummary subprojectSummary maxPassedTestOutputSize maxFailedTestOutputSize
    maxTestNameWidth)
set(test_filter_fields include exclude)
set(test_execution_fields stopOnFailure enableFailover jobs resourceSpecFile testLoad showOnly
    repeat interactiveDebugging scheduleRandom timeout noTestsAction)

set(findings 0)
macro(finding text)
  message(STATUS "FAIL: ${text}")
  math(EXPR findings "${findings} + 1")
endmacro()

# Every member of the object at json is one of the allowed names.
function(check_members json where allowed_var)
  string(JSON count LENGTH "${json}")
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON member MEMBER "${json}" ${i})
    if(NOT member IN_LIST ${allowed_var})
      message(STATUS "FAIL: ${where}: \"${member}\" is not a field of presets schema version 3")
      set(bad TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

file(READ "${PRESETS}" presets)
set(bad FALSE)
check_members("${presets}" "top level" top_fields)

string(JSON version GET "${presets}" version)
if(version GREATER max_version)
  finding("schema version ${version}, CMake ${max_cmake} reads ${max_version} at most")
endif()
string(JSON major ERROR_VARIABLE none GET "${presets}" cmakeMinimumRequired major)
string(JSON minor ERROR_VARIABLE none GET "${presets}" cmakeMinimumRequired minor)
if(NOT none AND "${major}.${minor}" VERSION_GREATER max_cmake)
  finding("cmakeMinimumRequired ${major}.${minor} is above ${max_cmake}")
endif()

foreach(kind configure build test)
  string(JSON list ERROR_VARIABLE none GET "${presets}" ${kind}Presets)
  if(none)
    continue()
  endif()
  string(JSON count LENGTH "${list}")
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON preset GET "${list}" ${i})
    string(JSON name GET "${preset}" name)
    check_members("${preset}" "${kind} preset ${name}" ${kind}_fields)
    foreach(part warnings errors debug output filter execution)
      if(DEFINED ${kind}_${part}_fields)
        string(JSON inner ERROR_VARIABLE none GET "${preset}" ${part})
        if(NOT none)
          check_members("${inner}" "${kind} preset ${name}, ${part}" ${kind}_${part}_fields)
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  math(EXPR findings "${findings} + 1")
endif()

# Macros that later versions added.
foreach(macro fileDir pathListSep)
  string(FIND "${presets}" "\${${macro}}" at)
  if(at GREATER -1)
    finding("the macro ${macro} needs a later schema than version 3")
  endif()
endforeach()

file(STRINGS "${LISTS}" minimum REGEX "^cmake_minimum_required")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${minimum}")
if(NOT CMAKE_MATCH_1)
  finding("no cmake_minimum_required(VERSION ...) in ${LISTS}")
elseif(CMAKE_MATCH_1 VERSION_GREATER max_cmake)
  finding("cmake_minimum_required(VERSION ${CMAKE_MATCH_1}) is above ${max_cmake}")
endif()

if(findings GREATER 0)
  message(FATAL_ERROR "${PRESETS} or ${LISTS} asks for more than CMake ${max_cmake}")
endif()
message(STATUS "presets: schema version ${version}, every field known to version 3, minimum ${max_cmake} at most")
