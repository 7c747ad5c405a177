#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests every target: the Linux
# library, the Linux library under ThreadSanitizer and under AddressSanitizer and
# UndefinedBehaviorSanitizer, built with clang, the fuzz targets' smoke runs, and the Windows
# DLL under Wine; then the Linux suite once more under valgrind memcheck, on the linux build,
# and the lint of the hosted CI workflow. The last line is "N passed, N failed" over all.
# ROVIKIF_PRESETS="linux windows" limits the run to some targets (memcheck comes with linux);
# ROVIKIF_MEMCHECK=0 leaves memcheck out.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

read -r -a presets <<<"${ROVIKIF_PRESETS:-linux linux-tsan linux-asan linux-clang linux-fuzz windows}"
jobs=$(nproc 2>/dev/null || echo 2)
passed=0
failed=0
summary=()
failed_tests=()

# record LABEL LOG [cases]: adds the ctest run whose output is in LOG to the totals, from
# ctest's summary line ("N% tests passed, F tests failed out of T"), and its failed tests
# to the list; with "cases", also the cases that the batches of the memcheck run name
# ("[ CASE FAILED ] program Suite.Case: ...", tests/support/test_main.cpp). A run without
# a summary line counts as one failure.
record() {
    local label=$1 log=$2 line f t name
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    # ctest lists each failed test as "<tab>N - name (Failed)" below "The following tests
    # FAILED:".
    while IFS= read -r name; do
        failed_tests+=("$label: $name")
    done < <(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/s/^[[:space:]]\+[0-9]\+ - //p' "$log")
    if [ "${3:-}" = cases ]; then
        while IFS= read -r name; do
            failed_tests+=("$label: $name")
        done < <(sed -n 's/^\[ CASE FAILED \] //p' "$log")
    fi
    if [ -z "$line" ]; then
        echo "=== $label: ctest gave no result"
        failed=$((failed + 1))
        summary+=("$label: no result")
        return
    fi
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
    summary+=("$label: $((t - f)) passed, $f failed")
}

for preset in "${presets[@]}"; do
    echo "=== $preset"
    if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset"; then
        echo "=== $preset: build failed"
        failed=$((failed + 1))
        summary+=("$preset: build failed")
        continue
    fi
    log=$(mktemp)
    # A Wine case waits for the Wine server much of its time: twice as many at once there.
    # The fuzz targets each run for a set time, so they get a processor each.
    preset_jobs=$jobs
    [ "$preset" = windows ] && preset_jobs=$((jobs * 2))
    ctest --preset "$preset" -j "$preset_jobs" 2>&1 | tee "$log"
    record "$preset" "$log"
    rm -f "$log"
done

# ---- valgrind memcheck over the linux build ------------------------------------------------
# ctest -T memcheck through tests/valgrind.sh, with the options of tests/CMakeLists.txt: an
# error or a definite or possible leak, in the test or a process it starts, fails the test.
# Tests labelled no_memcheck stay out (their CMake says why). Each GoogleTest program runs
# as one test, memcheck.<program>, its cases each in a process forked from it, so that
# valgrind starts once per program; its single cases (label memcheck_in_batch) stay out.
# A failed batch names its failed cases, which join the list of failed tests.
if [[ " ${presets[*]} " == *" linux "* ]] && [ "${ROVIKIF_MEMCHECK:-1}" != 0 ]; then
    echo "=== linux memcheck"
    log=$(mktemp)
    if cmake --build --preset linux >/dev/null; then
        rm -f build/linux/Testing/Temporary/MemoryChecker.*.log
        # One test more than processors: a test's start and end (valgrind.sh, ctest reading
        # its log) leave a processor idle.
        ctest --test-dir build/linux -T memcheck -LE '^(no_memcheck|memcheck_in_batch)$' \
            -j $((jobs + 1)) --timeout 600 --output-on-failure 2>&1 | tee "$log"
        # The valgrind logs of the tests with errors.
        reports=build/linux/Testing/Temporary
        for report in $(grep -l "ERROR SUMMARY: [1-9]" "$reports"/MemoryChecker.*.log); do
            echo "--- $report" && cat "$report"
        done
    fi
    record "linux memcheck" "$log" cases
    rm -f "$log"
fi

# The hosted CI workflow, linted (skipped when actionlint cannot be installed).
echo "=== workflow lint"
scripts/lint-workflows.sh
case $? in
0) passed=$((passed + 1)) && summary+=("workflow lint: passed") ;;
3) summary+=("workflow lint: skipped") ;;
*) failed=$((failed + 1)) && summary+=("workflow lint: failed") ;;
esac

# Leave no Wine server behind.
for prefix in build/*/wineprefix; do
    [ -d "$prefix" ] && WINEPREFIX=$(pwd)/$prefix /usr/lib/wine/wineserver64 -k 2>/dev/null
done

printf '%s\n' "${summary[@]}"
if [ ${#failed_tests[@]} -gt 0 ]; then
    echo "Failed tests:"
    printf '    %s\n' "${failed_tests[@]}"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
