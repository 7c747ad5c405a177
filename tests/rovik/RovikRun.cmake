# Runs rovik once and checks what it did. Invoked by ctest with cmake -P:
#   ROVIK      the command: the emulator (if any) and the program
#   ARGS       rovik's arguments (a list)
#   WORK_DIR   a directory of this test's own (emptied first; the user profile goes there)
#   STATUS     the exit status expected
#   INPUT      optional: a file for standard input
#   EXPECT     optional: regular expressions the output must match (a list)
#   REJECT     optional: regular expressions the output must not match (a list)
#   GOLDEN     optional: the file the masked transcript must equal
#   WINEPREFIX optional: where a Windows log path C:\... lies on this machine
#   ENVIRONMENT optional: NAME=VALUE settings for rovik (a list; after the trace variables
#              are cleared)
#   ABSENT     optional: files that must not exist after the run (a list)
#   PRESENT    optional: files that must exist after the run (a list)
#   JSON_CHECKS optional: standard output must be one JSON object, a report of rovik check
#              --json with these checks of check_json.py (a list); PYTHON runs it
#   COPIES     optional: SOURCE|NAME pairs (a list): files copied into WORK_DIR before the run
#   IN_WORK_DIR optional: when set, rovik runs with WORK_DIR as its working directory
# An argument "<empty>" in ARGS is passed as an empty argument.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/profile")
set(ENV{USERPROFILE} "${WORK_DIR}/profile")
foreach(variable VEKO_TRACE_LOGGING VEKO_TRACE_DEBUGCLIENT_PID VEKO_TRACE_LOGGING_DIR
                 VEKO_TRACE_DATA_DIR VEKO_TRACE_SETTINGS_DIR)
  unset(ENV{${variable}})
endforeach()
foreach(setting IN LISTS ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${setting}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
foreach(file IN LISTS ABSENT PRESENT)
  file(REMOVE "${file}")
endforeach()
foreach(copy IN LISTS COPIES)
  string(REPLACE "|" ";" copy "${copy}")
  list(GET copy 0 source)
  list(GET copy 1 name)
  file(COPY_FILE "${source}" "${WORK_DIR}/${name}")
endforeach()
set(directory_option)
if(IN_WORK_DIR)
  set(directory_option WORKING_DIRECTORY "${WORK_DIR}")
endif()

set(input_option)
if(INPUT)
  set(input_option INPUT_FILE "${INPUT}")
endif()
# In the memcheck run rovik runs under the memory checker valgrind.sh names (the test sets
# ROVIKIF_MEMCHECK_SCRIPT), and this script without it.
set(memcheck)
if(DEFINED ENV{ROVIKIF_VALGRIND})
  separate_arguments(memcheck UNIX_COMMAND "$ENV{ROVIKIF_VALGRIND}")
endif()
# A list drops empty elements: the arguments before and after the empty one go apart.
list(FIND ARGS "<empty>" empty_at)
if(empty_at EQUAL -1)
  execute_process(COMMAND ${memcheck} ${ROVIK} ${ARGS} ${input_option}
                  ${directory_option}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
else()
  list(SUBLIST ARGS 0 ${empty_at} before)
  math(EXPR after_at "${empty_at} + 1")
  set(after)
  list(LENGTH ARGS count)
  if(after_at LESS count)
    list(SUBLIST ARGS ${after_at} -1 after)
  endif()
  execute_process(COMMAND ${memcheck} ${ROVIK} ${before} "" ${after} ${input_option}
                  ${directory_option}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
endif()
string(REPLACE "\r\n" "\n" output "${output}")
string(REPLACE "\r\n" "\n" errors "${errors}")
file(WRITE "${WORK_DIR}/output.txt" "${output}")
set(all "${output}${errors}")

if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "rovik ${ARGS}: exit status ${status}, expected ${STATUS}\n${all}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT all MATCHES "${pattern}")
    message(FATAL_ERROR "rovik ${ARGS}: no match for \"${pattern}\" in\n${all}")
  endif()
endforeach()
foreach(pattern IN LISTS REJECT)
  if(all MATCHES "${pattern}")
    message(FATAL_ERROR "rovik ${ARGS}: unexpected match for \"${pattern}\" in\n${all}")
  endif()
endforeach()
foreach(file IN LISTS ABSENT)
  if(EXISTS "${file}")
    message(FATAL_ERROR "rovik ${ARGS}: ${file} exists\n${all}")
  endif()
endforeach()
foreach(file IN LISTS PRESENT)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "rovik ${ARGS}: no ${file}\n${all}")
  endif()
endforeach()

if(JSON_CHECKS)
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/check_json.py"
                          "${WORK_DIR}/output.txt" ${JSON_CHECKS}
                  RESULT_VARIABLE json_status ERROR_VARIABLE json_errors)
  if(NOT json_status EQUAL 0)
    message(FATAL_ERROR "rovik ${ARGS}: ${json_errors}\n${all}")
  endif()
endif()

if(GOLDEN)
  # What differs by run and by target: time stamps, paths, process ids and the date, the
  # search path.
  set(masked "${output}")
  string(REGEX REPLACE "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9][0-9][0-9] \\|" "hh:mm:ss:mmm |"
         masked "${masked}")
  string(REGEX REPLACE "rovik: module [^\n]*" "rovik: module <module>" masked "${masked}")
  string(REGEX REPLACE "(request to load|GetPlatformName returned|Working Directory is:) \"[^\"]*\""
         "\\1 \"<path>\"" masked "${masked}")
  string(REGEX REPLACE "directory is [^\n]*" "directory is <path>" masked "${masked}")
  string(REGEX REPLACE "log file [^\n]*" "log file <log file>" masked "${masked}")
  string(REGEX REPLACE "PATH=[^\n]*" "PATH=<PATH>" masked "${masked}")
  file(WRITE "${WORK_DIR}/masked.txt" "${masked}")
  file(READ "${GOLDEN}" golden)
  string(REPLACE "\r\n" "\n" golden "${golden}")
  if(NOT masked STREQUAL golden)
    string(REPLACE "\n" ";" masked_lines "${masked}")
    string(REPLACE "\n" ";" golden_lines "${golden}")
    list(LENGTH golden_lines count)
    set(first "")
    foreach(i RANGE ${count})
      list(LENGTH masked_lines masked_count)
      if(i LESS count AND i LESS masked_count)
        list(GET golden_lines ${i} g)
        list(GET masked_lines ${i} m)
        if(NOT g STREQUAL m)
          math(EXPR line "${i} + 1")
          set(first "line ${line}:\n  golden: ${g}\n  actual: ${m}")
          break()
        endif()
      endif()
    endforeach()
    message(FATAL_ERROR "the masked transcript (${WORK_DIR}/masked.txt) differs from "
                        "${GOLDEN}\n${first}")
  endif()

  # The trace records are in the log file too.
  string(REGEX MATCH "log file ([^\n]*)" found "${output}")
  set(log "${CMAKE_MATCH_1}")
  if(WINEPREFIX AND log MATCHES "^[Cc]:")
    string(REGEX REPLACE "^[Cc]:" "${WINEPREFIX}/drive_c" log "${log}")
  elseif(log MATCHES "^[Zz]:")
    string(REGEX REPLACE "^[Zz]:" "" log "${log}")
  endif()
  string(REPLACE "\\" "/" log "${log}")
  if(NOT EXISTS "${log}")
    message(FATAL_ERROR "no log file at ${log}")
  endif()
  file(READ "${log}" records)
  foreach(record "RovikIF: CreateSystem\\(\\) is passed" "RovikIF: Update Memory Map"
                 "RovikIF: ReleaseSystem\\(\\)")
    if(NOT records MATCHES "${record}")
      message(FATAL_ERROR "the log file ${log} lacks \"${record}\":\n${records}")
    endif()
  endforeach()
endif()
