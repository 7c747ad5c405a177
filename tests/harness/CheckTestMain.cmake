# Checks of the test main on test_main_probe (-DPROBE=...). Without MEMCHECK: the fork mode
# runs each selected case in a process of its own, names the cases that fail and how their
# processes ended, and fails the program. With -DMEMCHECK=valgrind.sh, -DMEMCHECK_OPTIONS
# and -DWORK_DIR: under valgrind, a leak in a case's process and one in a process a case
# started are reported with the case's name.

# probe(STATUS status ARGS ...): runs the probe (under MEMCHECK when given) and leaves its
# standard output and error in `out`; fails unless it ends with STATUS ("nonzero": any but 0).
function(probe)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "STATUS" "ARGS;PREFIX")
  execute_process(COMMAND ${arg_PREFIX} ${PROBE} ${arg_ARGS}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(arg_STATUS STREQUAL "nonzero" AND status EQUAL 0)
    message(FATAL_ERROR "probe ${arg_ARGS}: status 0, expected another\n${out}")
  elseif(NOT arg_STATUS STREQUAL "nonzero" AND NOT status EQUAL arg_STATUS)
    message(FATAL_ERROR "probe ${arg_ARGS}: status ${status}, expected ${arg_STATUS}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# expect(regex...) and reject(regex...) on `out`.
function(expect)
  foreach(pattern IN LISTS ARGN)
    if(NOT out MATCHES "${pattern}")
      message(FATAL_ERROR "expected \"${pattern}\" in:\n${out}")
    endif()
  endforeach()
endfunction()
function(reject)
  foreach(pattern IN LISTS ARGN)
    if(out MATCHES "${pattern}")
      message(FATAL_ERROR "did not expect \"${pattern}\" in:\n${out}")
    endif()
  endforeach()
endfunction()

set(failed "\\[ CASE FAILED \\] test_main_probe")
set(forked "\\[ FORKED      \\] test_main_probe")

if(NOT MEMCHECK)
  # Every case but the leaks: the failure and the abort are named, once each (nothing
  # buffered before a fork is written twice), the case after the abort still runs, and each
  # Fresh case finds the process untouched by the other.
  probe(STATUS 1 ARGS --rovikif_fork_each_case --gtest_filter=-Leak.*)
  expect("${failed} Ends.Fails: exit status 1\n"
         "${failed} Ends.Aborts: killed by signal 6 \\([^\n]*\\)\n"
         "\\[       OK \\] Ends.Passes"
         "${forked}: 5 cases, each in a process of its own: 3 passed, 2 failed\n")
  reject("${failed} (Fresh|Ends.Passes)" "${failed} Ends.Fails[^\n]*\n.*${failed} Ends.Fails"
         "${failed} Ends.Aborts[^\n]*\n.*${failed} Ends.Aborts" "DISABLED")

  # In one process the second Fresh case sees the first one's mark: what they check is real.
  probe(STATUS 1 ARGS --gtest_filter=Fresh.*)
  expect("\\[  FAILED  \\] Fresh.Second")

  # GoogleTest's filter selects the cases, with its wildcards; a disabled case runs only when
  # asked for.
  probe(STATUS 0 ARGS --rovikif_fork_each_case "--gtest_filter=Fresh.*:Ends.Pass?s:Ends.DISABLED_*")
  expect("${forked}: 3 cases, each in a process of its own: 3 passed, 0 failed\n")
  reject("DISABLED")
  probe(STATUS 0 ARGS --rovikif_fork_each_case --gtest_also_run_disabled_tests
        "--gtest_filter=Fresh.*:Ends.Pass?s:Ends.DISABLED_*")
  expect("\\[       OK \\] Ends.DISABLED_Disabled"
         "${forked}: 4 cases, each in a process of its own: 4 passed, 0 failed\n")

  # A misspelt option of the test main is refused rather than ignored.
  probe(STATUS 2 ARGS --rovikif_fork_each_cases)
  expect("unknown option --rovikif_fork_each_cases")
else()
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  separate_arguments(options UNIX_COMMAND "${MEMCHECK_OPTIONS}")
  probe(STATUS nonzero PREFIX ${MEMCHECK} --log-file=${WORK_DIR}/memcheck.log ${options}
        ARGS --rovikif_fork_each_case --gtest_filter=Leak.*:Ends.Passes)
  # The case's own process ends with valgrind's error status; the process the other case
  # started does too, which that case passes over: valgrind.sh names both cases.
  expect("${failed} Leak.InTheCase: exit status 99\n"
         "${failed} Leak.InTheCase: valgrind errors in process [0-9]+ \\(the case's own\\)\n"
         "${failed} Leak.InAProcessItStarts: valgrind errors in process [0-9]+ \\(one the case started\\)\n")
  reject("${failed} Ends.Passes" "${failed} Leak.InAProcessItStarts: exit status")
  file(READ ${WORK_DIR}/memcheck.log log)
  if(NOT log MATCHES "definitely lost in loss record")
    message(FATAL_ERROR "no leak in the joined log ${WORK_DIR}/memcheck.log")
  endif()
endif()
