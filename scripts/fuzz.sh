#!/usr/bin/env bash
# Builds the linux-fuzz preset and runs every fuzz target for SECONDS (default 60) over a
# copy of its seed corpus, then prints per target the executions, the executions per second
# and what the run found. Runs live in build/linux-fuzz/fuzz-runs/<target>/ (log, corpus,
# temporary files, and any input that made the target fail). ROVIKIF_FUZZ_JOBS targets run
# at once (default: half the processors).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh || exit 1
cmake --preset linux-fuzz >/dev/null && cmake --build --preset linux-fuzz || exit 1

build=build/linux-fuzz
runs=$build/fuzz-runs
jobs=${ROVIKIF_FUZZ_JOBS:-$(( ($(nproc 2>/dev/null || echo 2) + 1) / 2 ))}
mapfile -t targets <"$build/fuzz/targets.txt"

run_target() {
    local target=$1 dir=$runs/$1
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    cp -r fuzz/corpus/"$target"/. "$dir/corpus/"
    TMPDIR=$dir "$build/bin/${target}_fuzz" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1
    echo $? >"$dir/status"
}

running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-24s %12s %10s  %s\n' target executions exec/s result
for target in "${targets[@]}"; do
    dir=$runs/$target
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
    if [ "$(cat "$dir/status")" -eq 0 ]; then
        result="nothing found"
    else
        failed=$((failed + 1))
        result="FOUND: $(ls "$dir" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | head -1) (see $dir/log)"
    fi
    printf '%-24s %12s %10s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "$result"
done
[ "$failed" -eq 0 ]
