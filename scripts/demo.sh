#!/usr/bin/env bash
# The README's first command: installs what is missing, builds rovik and the simulator
# entity module, and runs the example debug session through RovikIF at trace level 2, so
# that the console shows the session and the library's trace records (which also go to
# the log file it names). --windows does the same with the Windows build under Wine. Each
# step says what it does as it starts, the installation and the build how far they have got.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

preset=linux
case "${1:-}" in
    "") ;;
    --windows) preset=windows ;;
    *) echo "usage: scripts/demo.sh [--windows]" >&2; exit 2 ;;
esac

echo "demo: checking for the Debian packages the build needs"
scripts/setup.sh
echo "demo: configuring the $preset build in build/$preset"
cmake --preset "$preset" >/dev/null
build_with_progress "demo: building rovik and the simulator" --preset "$preset" \
    --target rovik rovik_sim

echo "=== rovik run --trace 2 examples/session.rovik ($preset)"
if [ "$preset" = windows ]; then
    [ -d build/windows/wineprefix ] ||
        echo "demo: making Wine's prefix build/windows/wineprefix for the session, once"
    exec build/windows/rovik.sh run --trace 2 "Z:$(pwd)/examples/session.rovik"
fi
exec build/linux/bin/rovik run --trace 2 examples/session.rovik
