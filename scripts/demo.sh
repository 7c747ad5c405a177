#!/usr/bin/env bash
# The README's first command: installs what is missing, builds rovik and the simulator
# entity module, and runs the example debug session through RovikIF at trace level 2, so
# that the console shows the session and the library's trace records (which also go to
# the log file it names). --windows does the same with the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=linux
case "${1:-}" in
    "") ;;
    --windows) preset=windows ;;
    *) echo "usage: scripts/demo.sh [--windows]" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target rovik rovik_sim >/dev/null

echo "=== rovik run --trace 2 examples/session.rovik ($preset)"
if [ "$preset" = windows ]; then
    exec build/windows/rovik.sh run --trace 2 "Z:$(pwd)/examples/session.rovik"
fi
exec build/linux/bin/rovik run --trace 2 examples/session.rovik
