#!/usr/bin/env bash
# Counts the instructions of a forwarded call and of a system lifecycle, library and floor,
# under callgrind: each path's calls run in a function of their own (--count=N of the
# benchmark programs), and callgrind collects inside it alone. Unlike the timed ratios these
# counts repeat exactly on a loaded machine. Builds the linux-release preset first.
#   COUNT_CALLS       forwarded calls per path (default 20000)
#   COUNT_LIFECYCLES  lifecycles per path (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null; then
    echo "valgrind is missing: sudo apt-get install -y valgrind" >&2
    exit 1
fi
cmake --preset linux-release >/dev/null
cmake --build --preset linux-release >/dev/null

bin=build/linux-release/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# count FUNCTION N PROGRAM [OPTIONS...]: instructions per iteration inside FUNCTION.
count() {
    local function=$1 n=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$out/$function" --collect-atstart=no \
        --toggle-collect="$function" "$@" --count="$n" >/dev/null 2>&1
    local total
    total=$(callgrind_annotate "$out/$function" 2>/dev/null |
        awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    printf '%-26s %8d instructions per iteration (%d iterations, loop included)\n' \
        "$function" $((total / n)) "$n"
}

calls=${COUNT_CALLS:-20000}
lifecycles=${COUNT_LIFECYCLES:-300}
count CountedLibraryCalls "$calls" "$bin/forwarded_call_bench"
count CountedFloorCalls "$calls" "$bin/forwarded_call_bench"
count CountedLibraryLifecycles "$lifecycles" "$bin/lifecycle_bench"
count CountedFloorLifecycles "$lifecycles" "$bin/lifecycle_bench"
