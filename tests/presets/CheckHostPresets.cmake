# The presets that only a Windows host lists are well formed: on a copy of the preset file
# whose Windows-host conditions name this host instead, cmake lists each of them.
#   cmake -DPRESETS=<CMakePresets.json> -DWORK_DIR=<dir> -DNAMES=<a;b> -P CheckHostPresets.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PRESETS} text)
string(REPLACE "\"rhs\": \"Windows\"" "\"rhs\": \"${CMAKE_HOST_SYSTEM_NAME}\"" lifted "${text}")
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/CMakePresets.json "${lifted}")
# --list-presets=configure leaves out the presets whose generator this host lacks (Visual
# Studio's); --list-presets=all lists every preset whose condition holds.
execute_process(COMMAND ${CMAKE_COMMAND} --list-presets=all WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --list-presets=all failed:\n${out}")
endif()
set(problems)
foreach(kind configure build test)
  # From this kind's heading up to the next heading.
  string(FIND "${out}" "Available ${kind} presets:" start)
  string(SUBSTRING "${out}" ${start} -1 section)
  string(SUBSTRING "${section}" 10 -1 rest)
  string(FIND "${rest}" "Available " end)
  if(start EQUAL -1)
    set(section "")
  elseif(NOT end EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${end} section)
  endif()
  foreach(name IN LISTS NAMES)
    if(NOT section MATCHES "\"${name}\"")
      list(APPEND problems "${kind} preset ${name} not listed")
    endif()
  endforeach()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " report "${problems}")
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "listed: ${NAMES}")
