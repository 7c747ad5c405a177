#!/usr/bin/env bash
# Records the binary interface of the Linux library, as the linux preset builds it, as the
# new baseline of the interface guard (test abi.baseline). Run it when an interface change
# is intended, such as a new export, and commit the baseline with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake --preset linux >/dev/null
cmake --build --preset linux --target RovikIF
library=$(readlink -f build/linux/lib/librovikif.so)
tests/abi/abi_guard.sh update "$library" include/rovikif tests/abi/librovikif.abi.dump \
    build/linux/tests/abi/work
git --no-pager diff --stat -- tests/abi/librovikif.abi.dump || true
