#!/usr/bin/env bash
# Makes the release archives from Release builds of both targets (build/linux-package,
# build/windows-package): dist/RovikIF-<version>-linux-x86_64.tar.gz and
# dist/RovikIF-<version>-win64.zip, each with its .sha256 beside it; and the Debian packages
# from the Linux build (scripts/debian-packages.sh), checked with lintian.
# usage: scripts/package.sh [deb]   (deb: the Debian packages only, from the Linux build)
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-all} in
all) presets=(linux-package windows-package) && scripts/setup.sh ;;
deb) presets=(linux-package) && scripts/setup.sh deb ;;
*) echo "usage: scripts/package.sh [deb]" >&2 && exit 2 ;;
esac
for preset in "${presets[@]}"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    [ "${1:-all}" = deb ] || cpack --preset "$preset"
done
rm -rf dist/_CPack_Packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux-package/CMakeCache.txt)
rm -f dist/*_"$version"-*.deb
debs=$(scripts/debian-packages.sh build/linux-package dist)
# lintian's word on them: an error fails; what stays is said in README ("Installing on
# Debian").
echo "lintian:"
lintian --fail-on error $debs 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error $debs >/dev/null 2>&1 || { echo "lintian found errors" >&2 && exit 1; }
echo
if [ "${1:-all}" = deb ]; then
    printf '%s\n' $debs
else
    ls -1 "$(pwd)"/dist/RovikIF-* $debs
fi
