# Runs rovik verify --json on a module and checks its report, then replays the findings'
# scripts with rovik run. Invoked by ctest with cmake -P:
#   ROVIK     the command: the emulator (if any) and the program
#   MODULE    the module verified, as rovik takes it
#   ARGS      more arguments of verify (a list)
#   STATUS    the exit status expected of verify
#   FINDINGS  the findings the report must hold, by name ("scalar.crash"; a list)
#   SEED      optional: the seed the report must name
#   WORK_DIR  a directory of this test's own (emptied first; the user profile goes there)
# The listed findings whose outcome rovik run shows are replayed: a crash's script must end
# rovik abnormally before its release at the end; a script with expect lines (an exception, a
# bool's byte) must run to its end with every one held (status 0), which is what verify saw.
# The others' scripts are not run: a hang's blocks for as long as the module does, and heap
# growth, a thread left running or a text changed under its reader is nothing rovik run
# prints.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/profile")
set(ENV{USERPROFILE} "${WORK_DIR}/profile")
unset(ENV{VEKO_TRACE_LOGGING})

execute_process(COMMAND ${ROVIK} verify --json ${ARGS} ${MODULE}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
file(WRITE "${WORK_DIR}/report.json" "${report}")
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "verify exited with ${status}, not ${STATUS}\n${report}\n${errors}")
endif()
string(JSON count ERROR_VARIABLE json_error GET "${report}" findings)
if(json_error)
  message(FATAL_ERROR "the report is no JSON object with its findings: ${json_error}\n${report}")
endif()

if(SEED)
  string(JSON seed GET "${report}" seed)
  if(NOT seed STREQUAL SEED)
    message(FATAL_ERROR "the report names the seed ${seed}, not ${SEED}")
  endif()
endif()

# Every finding of the report: its name and script, by index.
set(names)
string(JSON stages LENGTH "${report}" stages)
math(EXPR last_stage "${stages} - 1")
set(found 0)
foreach(s RANGE ${last_stage})
  string(JSON in_stage LENGTH "${report}" stages ${s} findings)
  if(in_stage EQUAL 0)
    continue()
  endif()
  math(EXPR last "${in_stage} - 1")
  foreach(f RANGE ${last})
    string(JSON name GET "${report}" stages ${s} findings ${f} name)
    string(JSON script GET "${report}" stages ${s} findings ${f} script)
    list(APPEND names ${name})
    set(script_${found} "${script}")
    set(name_${found} "${name}")
    math(EXPR found "${found} + 1")
  endforeach()
endforeach()
if(NOT found EQUAL count)
  message(FATAL_ERROR "the report counts ${count} findings and lists ${found}")
endif()
foreach(expected IN LISTS FINDINGS)
  if(NOT expected IN_LIST names)
    message(FATAL_ERROR "no finding ${expected}; the report has: ${names}\n${report}")
  endif()
endforeach()

if(found EQUAL 0)
  return()
endif()
math(EXPR last "${found} - 1")
foreach(i RANGE ${last})
  if(NOT name_${i} IN_LIST FINDINGS OR NOT (name_${i} MATCHES "\\.crash$" OR
                                            script_${i} MATCHES "\nexpect "))
    continue()
  endif()
  set(file "${WORK_DIR}/finding-${i}.rovik")
  file(WRITE "${file}" "${script_${i}}")
  execute_process(COMMAND ${ROVIK} run --module ${MODULE} ${file}
                  RESULT_VARIABLE replayed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(name_${i} MATCHES "\\.crash$")
    # Wine passes the status of a process that crashed on as 0 once its debugger has reported
    # the exception: its report stands for the status there.
    if(output MATCHES "at the end\\)" OR
       (replayed EQUAL 0 AND NOT "${output}${errors}" MATCHES "Unhandled exception"))
      message(FATAL_ERROR "the script of ${name_${i}} did not crash rovik run (${replayed}):\n"
                          "${script_${i}}\n${output}\n${errors}")
    endif()
  elseif(NOT replayed EQUAL 0)
    message(FATAL_ERROR "the script of ${name_${i}} did not replay what verify saw "
                        "(${replayed}):\n${script_${i}}\n${output}\n${errors}")
  endif()
  message(STATUS "${name_${i}}: replayed (${replayed})")
endforeach()
