#!/usr/bin/env bash
# The memory checker ctest runs each test under (tests/CMakeLists.txt). ctest calls it as it
# calls valgrind: --log-file=LOG, the options, the test's command line. valgrind follows the
# test's child processes; each process logs to a file of its own, since a child given the
# test's log would empty it when it starts. The logs are then joined into LOG for ctest, and
# the test fails when any of its processes reported an error, whatever the test makes of
# its children's exit status.
#
# A GoogleTest program that runs each case in a forked process (tests/support/test_main.cpp)
# lists those processes in $ROVIKIF_CASE_PROCESSES; an error in a case's process, or in a
# process it started, is then reported with the case's name:
#     [ CASE FAILED ] <program> <Suite.Case>: valgrind errors in process <id> (...)
set -u
log=""
arguments=()
for argument in "$@"; do
    case "$argument" in
        --log-file=*) [ -z "$log" ] && log=${argument#--log-file=} || arguments+=("$argument") ;;
        *) arguments+=("$argument") ;;
    esac
done
[ -n "$log" ] || { echo "valgrind.sh: no --log-file" >&2; exit 2; }

logs=$(mktemp -d)
cases=$logs/cases
export ROVIKIF_CASE_PROCESSES=$cases
if [ "${ROVIKIF_MEMCHECK_SCRIPT:-}" = 1 ]; then
    # The test is a CMake script that runs the program it checks under $ROVIKIF_VALGRIND
    # itself (tests/rovik/RovikRun.cmake): CMake, no program of this project, runs without
    # valgrind. The options come before the test's command line.
    options=()
    while [ ${#arguments[@]} -gt 0 ] && [[ ${arguments[0]} == -* ]]; do
        options+=("${arguments[0]}")
        arguments=("${arguments[@]:1}")
    done
    ROVIKIF_VALGRIND="valgrind --log-file=$logs/%p.log ${options[*]}" "${arguments[@]}"
else
    valgrind --log-file="$logs/%p.log" "${arguments[@]}"
fi
status=$?
cat "$logs"/*.log >"$log" 2>/dev/null

# is_case PID: whether PID is the process of a case.
is_case() {
    [ -f "$cases" ] && awk -v pid="$1" '$1 == pid { found = 1 } END { exit !found }' "$cases"
}

# case_of PID: "<program> <Suite.Case>" of the case whose process PID is or was started by,
# found through the parent process each log names; nothing for a process outside every case.
case_of() {
    local pid=$1 hops=0
    while [ -f "$logs/$pid.log" ] && [ $((hops += 1)) -le 100 ]; do
        if is_case "$pid"; then
            awk -v pid="$pid" '$1 == pid { print $2, $3; exit }' "$cases"
            return
        fi
        pid=$(sed -n 's/^==[0-9]*== Parent PID: \([0-9]*\)$/\1/p' "$logs/$pid.log")
        [ -n "$pid" ] || return
    done
}

# Every process ends its log with "ERROR SUMMARY: N errors from M contexts"; the leak kinds
# that count as errors are part of N.
for process_log in $(grep -l "ERROR SUMMARY: [1-9]" "$logs"/*.log 2>/dev/null); do
    [ "$status" -eq 0 ] && status=99
    pid=$(basename "$process_log" .log)
    owner=$(case_of "$pid")
    if [ -z "$owner" ]; then
        echo "valgrind.sh: valgrind errors in process $pid"
    elif is_case "$pid"; then
        echo "[ CASE FAILED ] $owner: valgrind errors in process $pid (the case's own)"
    else
        echo "[ CASE FAILED ] $owner: valgrind errors in process $pid (one the case started)"
    fi
done
rm -rf "$logs"
exit "$status"
