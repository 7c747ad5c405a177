# build_with_progress of scripts/lib.sh on a project of twelve sources: the step lines
# become one line per tenth of the way, a build with nothing to do says so, and a build that
# fails passes the compiler's error on and answers its status. Invoked by ctest with
# cmake -P:
#   LIB        scripts/lib.sh
#   WORK_DIR   a directory of this test's own, emptied first
file(REMOVE_RECURSE "${WORK_DIR}")
set(sources "")
foreach(i RANGE 1 12)
  file(WRITE "${WORK_DIR}/src/part${i}.cpp" "int part${i}() { return ${i}; }\n")
  list(APPEND sources part${i}.cpp)
endforeach()
list(JOIN sources " " sources)
file(WRITE "${WORK_DIR}/src/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\nproject(parts CXX)\nadd_library(parts STATIC ${sources})\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK_DIR}/src" -B "${WORK_DIR}/build" -G Ninja
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the project does not configure: ${status}")
endif()

# Runs build_with_progress on the project; its status and output (both streams) in
# ${prefix}_status and ${prefix}_output.
function(build prefix)
  execute_process(COMMAND bash -c ". \"$1\" && build_with_progress \"building parts\" \"$2\""
                          build "${LIB}" "${WORK_DIR}/build"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  set(${prefix}_status "${status}" PARENT_SCOPE)
  set(${prefix}_output "${output}" PARENT_SCOPE)
endfunction()

# Twelve objects and the library: 13 steps, a line at each tenth of them.
build(first)
set(expected "")
foreach(step 2 3 4 6 7 8 10 11 12 13)
  math(EXPR tenth "${step} * 10 / 13 * 10")
  string(APPEND expected "building parts: ${tenth}% (${step} of 13 steps)\n")
endforeach()
if(NOT first_status EQUAL 0 OR NOT first_output STREQUAL "building parts: 0% (1 of 13 steps)\n${expected}")
  message(FATAL_ERROR "the build answered ${first_status} and said\n${first_output}\nexpected\n"
                      "building parts: 0% (1 of 13 steps)\n${expected}")
endif()

build(again)
if(NOT again_status EQUAL 0 OR NOT again_output STREQUAL "building parts: already built\n")
  message(FATAL_ERROR "built again, the build answered ${again_status} and said\n${again_output}")
endif()

file(WRITE "${WORK_DIR}/src/part5.cpp" "int part5() { return missing_name; }\n")
build(broken)
if(broken_status EQUAL 0 OR NOT broken_output MATCHES "FAILED: [^\n]*part5"
   OR NOT broken_output MATCHES "missing_name" OR broken_output MATCHES "\\[[0-9]+/[0-9]+\\]")
  message(FATAL_ERROR "with an error, the build answered ${broken_status} and said\n${broken_output}")
endif()
