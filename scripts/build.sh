#!/usr/bin/env bash
# Builds both artefacts: RovikIF.dll (Windows x64) and librovikif.so (Linux).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in linux windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
echo
echo "Windows x64: $(pwd)/build/windows/bin/RovikIF.dll (import library: build/windows/lib/libRovikIF.dll.a)"
echo "Linux:       $(pwd)/build/linux/lib/librovikif.so"
