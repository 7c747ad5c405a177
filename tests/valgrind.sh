#!/usr/bin/env bash
# The memory checker ctest runs each test under (tests/CMakeLists.txt). ctest calls it as it
# calls valgrind: --log-file=LOG, the options, the test's command line. valgrind follows the
# test's child processes; each process logs to a file of its own, since a child given the
# test's log would empty it when it starts. The logs are then joined into LOG for ctest, and
# the test fails when any of its processes reported an error, whatever the test makes of
# its children's exit status.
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
valgrind --log-file="$logs/%p.log" "${arguments[@]}"
status=$?
cat "$logs"/*.log >"$log" 2>/dev/null
# Every process ends its log with "ERROR SUMMARY: N errors from M contexts"; the leak kinds
# that count as errors are part of N.
if grep -h "ERROR SUMMARY:" "$logs"/*.log | grep -qv "ERROR SUMMARY: 0 errors"; then
    [ "$status" -eq 0 ] && status=99
fi
rm -rf "$logs"
exit "$status"
