#!/usr/bin/env bash
# Builds the Release library and its benchmarks (preset linux-release), runs every benchmark
# with its floor or peer interleaved in the same process, and prints one table of ratios.
# Each figure runs in its own process, in many short repetitions in random order, so that a
# figure and its baselines share the machine's state; the ratios are per repetition.
#   BENCH_REPETITIONS  repetitions of each benchmark (default 40)
#   BENCH_MIN_TIME     seconds of each repetition (default 0.02)
#   BENCH_CPUS         a taskset CPU list to pin every run to, e.g. "2,3" (default: unpinned)
#   BENCH_TIMELINE_REPETITIONS  runs of each rovik timeline figure (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

packages=(cmake ninja-build g++ libbenchmark-dev libspdlog-dev python3 chromium)
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -f /usr/include/spdlog/spdlog.h ] || missing+=(libspdlog-dev)
command -v python3 >/dev/null || missing+=(python3)
command -v chromium >/dev/null || missing+=(chromium)
install_missing "${packages[*]}" "${missing[@]}"

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release

bin=build/linux-release/bin
results=build/linux-release/bench-results
rm -rf "$results"
mkdir -p "$results"

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then
    pin=(taskset -c "$BENCH_CPUS")
fi

# run NAME PROGRAM [OPTIONS...]: one process, its results in $results/NAME.json.
run() {
    local name=$1 program=$2
    shift 2
    echo "running $name" >&2
    if ! "${pin[@]}" "$bin/$program" "$@" \
        --benchmark_repetitions="${BENCH_REPETITIONS:-40}" \
        --benchmark_min_time="${BENCH_MIN_TIME:-0.02}" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$name.json" --benchmark_out_format=json \
        >"$results/$name.log" 2>&1; then
        cat "$results/$name.log" >&2
        echo "$name failed" >&2
        exit 1
    fi
}

for level in unset 0 1; do
    run "call_trace_$level" forwarded_call_bench --systems=1 --trace-level="$level" \
        --unknown-ids=200000
done
# ROVIKIF_TRACE_CALLS=1. Without a log: the forwarded call, and the heap that ids never created
# keep. With one: the heap alone; only the floor is timed, since each of the library's calls
# would write a record.
run trace_calls_unset forwarded_call_bench --systems=1 --trace-level=unset --trace-calls=1 \
    --unknown-ids=200000
run trace_calls_1 forwarded_call_bench --systems=1 --trace-level=1 --trace-calls=1 \
    --unknown-ids=200000 --benchmark_filter=floor
run records trace_records_bench
run lifecycle lifecycle_bench
run scaling forwarded_call_bench --systems=8 --scaling=yes
for systems in 1000 100000; do
    run "scale_$systems" forwarded_call_bench --systems="$systems" --trace-level=unset
done

# rovik timeline at three sizes, each a whole run of the program: the page alone in a process
# of its own (its peak memory is that of the largest child), then the trace events and
# chromium drawing the page.
run_timeline() {
    local name=$1
    shift
    echo "running $name" >&2
    if ! "${pin[@]}" "$bin/timeline_bench" "$@" \
        --benchmark_repetitions="${BENCH_TIMELINE_REPETITIONS:-3}" \
        --benchmark_out="$results/$name.json" --benchmark_out_format=json \
        >"$results/$name.log" 2>&1; then
        cat "$results/$name.log" >&2
        echo "$name failed" >&2
        exit 1
    fi
}
for calls in 10000 100000 1000000; do
    run_timeline "timeline_page_$calls" --calls="$calls" --benchmark_filter=page
    run_timeline "timeline_views_$calls" --calls="$calls" --benchmark_filter='json|drawn'
done

echo
python3 bench/report.py "$results" --cores "$(nproc --all)" --pinned "${BENCH_CPUS:-}"
