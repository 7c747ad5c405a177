# Reads the export table of a built library and fails when an expected name is missing
# or when the library exports a name that is neither expected nor of the exported class.
#   cmake -DFORMAT=pe|elf|dumpbin -DTOOL=<objdump|nm|dumpbin> -DARTEFACT=<file>
#         -DEXPECTED=<a;b;...>
#         [-DCLASS_PATTERN=<regex>] -P CheckExports.cmake
cmake_minimum_required(VERSION 3.25)

if(FORMAT STREQUAL "pe")
  execute_process(COMMAND ${TOOL} -p ${ARTEFACT} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
elseif(FORMAT STREQUAL "dumpbin")
  execute_process(COMMAND ${TOOL} /nologo /exports ${ARTEFACT} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${TOOL} -D --defined-only ${ARTEFACT} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${ARTEFACT}")
endif()

string(REPLACE "\n" ";" lines "${dump}")
set(exported)
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(FORMAT STREQUAL "pe")
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names TRUE)
    elseif(in_names AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
      list(APPEND exported "${CMAKE_MATCH_1}")
    elseif(in_names)
      set(in_names FALSE)
    endif()
  elseif(FORMAT STREQUAL "dumpbin")
    # "    ordinal hint RVA      name", then one line per export.
    if(line MATCHES "^ +[0-9]+ +[0-9A-F]+ +[0-9A-F]+ ([^ ]+)")
      list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(problems)
foreach(name IN LISTS EXPECTED)
  if(NOT name IN_LIST exported)
    list(APPEND problems "missing export: ${name}")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(name IN_LIST EXPECTED)
    continue()
  endif()
  if(CLASS_PATTERN AND name MATCHES "${CLASS_PATTERN}")
    continue()
  endif()
  list(APPEND problems "unexpected export: ${name}")
endforeach()

if(problems)
  string(REPLACE ";" "\n  " report "${problems}")
  message(FATAL_ERROR "${ARTEFACT}:\n  ${report}")
endif()
list(LENGTH exported count)
message(STATUS "${ARTEFACT}: ${count} exports as expected")
