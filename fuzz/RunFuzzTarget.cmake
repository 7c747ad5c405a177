# Runs one fuzz target for SECONDS over a fresh copy of its seed corpus in SCRATCH (and of
# the seeds the build made for it, BUILT_SEEDS, when there are any); fails when the target
# finds a fault, an input that runs over 25 seconds included (the input is then kept in
# SCRATCH).
# cmake -D FUZZ_TARGET=<executable> -D SEEDS=<dir> [-D BUILT_SEEDS=<dir>] -D SCRATCH=<dir>
#       -D SECONDS=<n> -P RunFuzzTarget.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus)
file(COPY ${SEEDS}/ DESTINATION ${SCRATCH}/corpus)
if(BUILT_SEEDS)
  file(COPY ${BUILT_SEEDS}/ DESTINATION ${SCRATCH}/corpus)
endif()
# The targets' own temporary files stay in the scratch directory too.
set(ENV{TMPDIR} ${SCRATCH})
execute_process(
  COMMAND ${FUZZ_TARGET} -max_total_time=${SECONDS} -timeout=25 -print_final_stats=1
          -artifact_prefix=${SCRATCH}/ ${SCRATCH}/corpus
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB findings ${SCRATCH}/crash-* ${SCRATCH}/leak-* ${SCRATCH}/timeout-* ${SCRATCH}/oom-*)
  message(FATAL_ERROR "${FUZZ_TARGET} ended with ${result}; inputs kept: ${findings}")
endif()
