# Runs examples/python/session.py once and checks what it did. Invoked by ctest with cmake -P:
#   PYTHON     the interpreter
#   SCRIPT     the session script
#   ARGS       its arguments (a list)
#   WORK_DIR   a directory of this test's own (emptied first; the user profile goes there)
#   STATUS     the exit status expected
#   EXPECT     optional: regular expressions the output must match (a list)
#   GOLDEN     optional: the file the output must equal, its library and module lines masked
#   PRELOAD    optional: LD_PRELOAD for the interpreter (the AddressSanitizer runtime); leak
#              checking is then turned off, as the interpreter keeps memory to the end
#   SIMULATOR  optional: the simulator's module file, copied to each path of SIMULATOR_AT
#   SIMULATOR_AT, TEXT_AT  optional: paths under WORK_DIR that get a copy of the simulator,
#              and a plain text file that no loader takes (lists)
#   ENVIRONMENT optional: NAME=VALUE settings for the script (a list)
#   PACKAGE    the directory that holds the rovikif package (the build's layout of it)
# In ARGS, SIMULATOR_AT and TEXT_AT, "<e9>" stands for the byte 0xE9, which is not UTF-8.
if(NOT PYTHON)
  message(FATAL_ERROR "no python3 found: scripts/setup.sh installs it")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/profile")
set(ENV{USERPROFILE} "${WORK_DIR}/profile")
foreach(variable VEKO_TRACE_LOGGING VEKO_TRACE_DEBUGCLIENT_PID VEKO_TRACE_LOGGING_DIR
                 VEKO_TRACE_DATA_DIR VEKO_TRACE_SETTINGS_DIR PYTHONPATH PYTHONHOME
                 PYTHONSTARTUP)
  unset(ENV{${variable}})
endforeach()
set(ENV{PYTHONPATH} "${PACKAGE}")
foreach(setting IN LISTS ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${setting}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
if(PRELOAD)
  set(ENV{LD_PRELOAD} "${PRELOAD}")
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
endif()

string(ASCII 233 byte_e9)
foreach(list ARGS SIMULATOR_AT TEXT_AT)
  string(REPLACE "<e9>" "${byte_e9}" ${list} "${${list}}")
endforeach()
foreach(path IN LISTS SIMULATOR_AT TEXT_AT)
  get_filename_component(directory "${WORK_DIR}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${directory}")
endforeach()
foreach(path IN LISTS SIMULATOR_AT)
  file(COPY_FILE "${SIMULATOR}" "${WORK_DIR}/${path}")
endforeach()
foreach(path IN LISTS TEXT_AT)
  file(WRITE "${WORK_DIR}/${path}" "plain text\n")
endforeach()

# Not -I, which would pass PYTHONPATH over: the user site is left out, and the variables
# above are cleared or set.
execute_process(COMMAND ${PYTHON} -s ${SCRIPT} ${ARGS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE "${WORK_DIR}/output.txt" "${output}")
set(all "${output}${errors}")

if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "session.py ${ARGS}: exit status ${status}, expected ${STATUS}\n${all}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "session.py ${ARGS}: no match for \"${pattern}\" in\n${all}")
  endif()
endforeach()

if(GOLDEN)
  string(REGEX REPLACE "(^|\n)library [^\n]*" "\\1library <library>" masked "${output}")
  string(REGEX REPLACE "\nmodule [^\n]*" "\nmodule <module>" masked "${masked}")
  file(READ "${GOLDEN}" golden)
  if(NOT masked STREQUAL golden)
    file(WRITE "${WORK_DIR}/masked.txt" "${masked}")
    message(FATAL_ERROR "the masked output (${WORK_DIR}/masked.txt) differs from ${GOLDEN}:\n"
                        "${masked}")
  endif()
endif()
