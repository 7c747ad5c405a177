#!/usr/bin/env bash
# The Debian packages as a user of a bare Debian gets them, run as root on a machine of its
# own (../shared/tools/fresh-debian.sh tests/debian/fresh-install.sh from the project root):
# the packages made (scripts/package.sh deb) and installed with apt-get, which resolves their
# dependencies from Debian; the consumer host built against them with CMake and with
# pkg-config and run without LD_LIBRARY_PATH; rovik run on the installed example session; the
# manual page found; the completion answering in a bash started for it; and the packages
# purged, leaving none of their files behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
unset LD_LIBRARY_PATH
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
step() { echo "=== $*"; }

step "making the packages"
scripts/package.sh deb
mapfile -t debs < <(ls dist/*.deb)
packages=()
for deb in "${debs[@]}"; do
    packages+=("$(dpkg-deb --field "$deb" Package)")
done

step "installing ${packages[*]}"
apt-get install -y -q -o Dpkg::Use-Pty=0 "${debs[@]/#/./}" man-db bash-completion python3-pytest >/tmp/install.log 2>&1 ||
    { cat /tmp/install.log; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
simulator=/usr/lib/$multiarch/rovik/rovik_sim.dll
work=$(mktemp -d)

step "the consumer host, built with CMake, run without LD_LIBRARY_PATH"
consumed() { grep -q "consumer: created 0, counter -\{0,1\}[0-9]*, released 1" <<<"$1"; }
cmake -S tests/consumer/project -B "$work/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
out=$("$work/cmake/consumer" "$simulator" 2>&1 || true)
echo "$out"
consumed "$out" || fail "the CMake consumer: $out"

step "the consumer host, built with pkg-config, run without LD_LIBRARY_PATH"
# shellcheck disable=SC2046
c++ -std=c++17 tests/consumer/project/consumer.cpp $(pkg-config --cflags --libs rovikif) \
    -o "$work/consumer_pc"
out=$("$work/consumer_pc" "$simulator" 2>&1 || true)
echo "$out"
consumed "$out" || fail "the pkg-config consumer: $out"

step "rovik run on the installed example session"
export USERPROFILE=$work/profile
mkdir -p "$USERPROFILE"
out=$(cd "$work" && rovik run /usr/share/doc/rovik/examples/session.rovik 2>&1) ||
    fail "rovik run session.rovik: $out"
grep -q "rovik: module /usr/lib/$multiarch/rovik/rovik_sim.so" <<<"$out" ||
    fail "rovik did not take its default module from /usr/lib/$multiarch/rovik: $out"
tail -3 <<<"$out"
(cd "$work" && rovik run /usr/share/doc/rovik/examples/simulator-checks.rovik >/dev/null 2>&1) ||
    fail "the simulator's checks"
rovik --help | grep -q "See /usr/share/doc/rovik/docs/rovik.md" ||
    fail "rovik --help does not name the installed docs/rovik.md"

step "the Python package with Debian's python3, and its pytest plugin"
out=$(cd "$work" && SIMULATOR=$simulator /usr/bin/python3 - <<'PY' 2>&1
import ctypes, os
import rovikif
lib = rovikif.load()
with lib.system(1, os.environ["SIMULATOR"]) as system:
    cycles = ctypes.c_ulonglong()
    print("python: ReadCounterValue answered", system.read_counter_value(0, 0, cycles).checked())
PY
) || fail "the Python package: $out"
echo "$out"
mkdir -p "$work/pytest"
cp /usr/share/doc/rovik/examples/python/test_session.py "$work/pytest/" 2>/dev/null ||
    cp examples/python/test_session.py "$work/pytest/"
out=$(cd "$work/pytest" && /usr/bin/python3 -m pytest -q -p no:cacheprovider 2>&1) ||
    fail "pytest with the installed plugin: $out"
tail -1 <<<"$out"

step "the manual page"
page=$(man -w rovik) || fail "man -w rovik finds nothing"
echo "$page"
[ "$page" = /usr/share/man/man1/rovik.1.gz ] || fail "the manual page is $page"
man rovik 2>&1 | grep -q "EXIT STATUS" || fail "man rovik shows no EXIT STATUS"

step "the completion, in a bash started for it"
answers=$(bash --norc --noprofile <<'SHELL'
. /usr/share/bash-completion/bash_completion
__load_completion rovik
compopt() { :; }
answer() {
    COMP_WORDS=(rovik "$@") COMP_CWORD=$# COMP_LINE="rovik $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _rovik rovik "${COMP_WORDS[COMP_CWORD]#\'}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s|' "${COMPREPLY[@]}"
    echo
}
answer ti
answer run --trace-c
answer -c "'ReadC"
answer -c "'ReadCounterValue counter=ins"
SHELL
)
echo "$answers"
[ "$answers" = $'timeline |\n--trace-calls |\nReadCounterValue |\nReadCounterValue counter=instructions |' ] ||
    fail "the completion answered: $answers"

step "purging ${packages[*]}"
owned=$(dpkg -L "${packages[@]}" | LC_ALL=C sort -u)
apt-get remove --purge -y -q -o Dpkg::Use-Pty=0 "${packages[@]}" >/tmp/remove.log 2>&1 ||
    { cat /tmp/remove.log; exit 1; }
left=()
while IFS= read -r path; do
    [ "$path" != /. ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A directory stays when another package holds it.
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
    left+=("$path")
done <<<"$owned"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"

rm -rf "$work"
[ $failed -eq 0 ] && echo "installed, used and purged: ${packages[*]}"
exit $failed
