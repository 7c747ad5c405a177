#!/usr/bin/env bash
# Makes the release archives from Release builds of both targets (build/linux-package,
# build/windows-package): dist/RovikIF-<version>-linux-x86_64.tar.gz and
# dist/RovikIF-<version>-win64.zip, each with its .sha256 beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in linux-package windows-package; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    cpack --preset "$preset"
done
rm -rf dist/_CPack_Packages
echo
ls -1 "$(pwd)"/dist/RovikIF-*
