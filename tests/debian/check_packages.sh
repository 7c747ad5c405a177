#!/usr/bin/env bash
# The Debian packages made from a built tree (scripts/debian-packages.sh), read back with
# dpkg-deb: each package's files and their places, its fields and dependencies, the
# library's shlibs, the md5sums, rovik without a run path; then lintian's tags, which must be
# those the README says stay. Installs nothing.
# usage: check_packages.sh BUILD_DIR WORK_DIR SOURCE_DIR MULTIARCH
set -uo pipefail
build=$1 work=$2 source_dir=$3 ma=$4
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

rm -rf "$work"
mkdir -p "$work"
debs=$("$source_dir/scripts/debian-packages.sh" "$build" "$work/dist") || { echo "FAILED: no packages"; exit 1; }
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$upstream-1
deb() {
    local architecture=amd64
    [ "$1" = python3-rovikif ] && architecture=all
    echo "$work/dist/${1}_${version}_$architecture.deb"
}

# files PACKAGE PATTERN...: the package's files and links (not its directories), in order,
# each matching its pattern.
files() {
    local package=$1 listed pattern i=0
    shift
    mapfile -t listed < <(dpkg-deb --contents "$(deb "$package")" | awk '$1 !~ /^d/ {print $6}' |
        sed 's|^\./||' | LC_ALL=C sort)
    local expected=("$@")
    if [ ${#listed[@]} -ne ${#expected[@]} ]; then
        fail "$package holds ${#listed[@]} files, not ${#expected[@]}:" "${listed[@]}"
        return
    fi
    for pattern in "${expected[@]}"; do
        # shellcheck disable=SC2053
        [[ ${listed[i]} == $pattern ]] || fail "$package: ${listed[i]}, not $pattern"
        i=$((i + 1))
    done
}

# field PACKAGE NAME PATTERN: the control field matches the pattern.
field() {
    local value
    value=$(dpkg-deb --field "$(deb "$1")" "$2")
    # shellcheck disable=SC2053
    [[ $value == $3 ]] || fail "$1: $2 is \"$value\", not $3"
}

doc() { echo "usr/share/doc/$1/changelog.Debian.gz" "usr/share/doc/$1/copyright"; }

# shellcheck disable=SC2046
files librovikif1 "usr/lib/$ma/librovikif.so.1" "usr/lib/$ma/librovikif.so.$upstream" \
    $(doc librovikif1)
# shellcheck disable=SC2046
files librovikif-dev usr/include/rovikif/RovikCpuInfo.h usr/include/rovikif/rovikif.h \
    usr/include/rovikif/rovikif_entity.h usr/include/rovikif/rovikif_export.h \
    usr/include/rovikif/sim.h "usr/lib/$ma/cmake/RovikIF/RovikIFConfig.cmake" \
    "usr/lib/$ma/cmake/RovikIF/RovikIFConfigVersion.cmake" \
    "usr/lib/$ma/cmake/RovikIF/RovikIFTargets-*.cmake" \
    "usr/lib/$ma/cmake/RovikIF/RovikIFTargets.cmake" "usr/lib/$ma/librovikif.so" \
    "usr/lib/$ma/pkgconfig/rovikif.pc" $(doc librovikif-dev)
files rovik usr/bin/rovik "usr/lib/$ma/rovik/rovik_sim.so" \
    usr/share/bash-completion/completions/rovik usr/share/doc/rovik/README.md \
    usr/share/doc/rovik/changelog.Debian.gz usr/share/doc/rovik/copyright \
    usr/share/doc/rovik/docs/rovik.md usr/share/doc/rovik/docs/simulator.md \
    usr/share/doc/rovik/docs/timeline.png usr/share/doc/rovik/examples/bad-requests.rovik \
    usr/share/doc/rovik/examples/python/session.py usr/share/doc/rovik/examples/session.rovik \
    usr/share/doc/rovik/examples/simulator-checks.rovik usr/share/man/man1/rovik.1.gz
python=usr/lib/python3/dist-packages
# shellcheck disable=SC2046
files python3-rovikif "$python/rovikif-$upstream.dist-info/METADATA" \
    "$python/rovikif-$upstream.dist-info/entry_points.txt" \
    "$python/rovikif-$upstream.dist-info/top_level.txt" "$python/rovikif/__init__.py" \
    "$python/rovikif/_calls.py" "$python/rovikif/_errors.py" "$python/rovikif/_library.py" \
    "$python/rovikif/_operations.py" "$python/rovikif/_table.py" "$python/rovikif/_version.py" \
    "$python/rovikif/py.typed" "$python/rovikif/pytest_plugin.py" "$python/rovikif/sim.py" \
    "$python/rovikif/trace.py" $(doc python3-rovikif)
files librovikif1-dbgsym "usr/lib/debug/.build-id/??/*.debug" usr/share/doc/librovikif1-dbgsym
files rovik-dbgsym "usr/lib/debug/.build-id/??/*.debug" "usr/lib/debug/.build-id/??/*.debug" \
    usr/share/doc/rovik-dbgsym

for package in librovikif1 librovikif-dev rovik python3-rovikif librovikif1-dbgsym rovik-dbgsym; do
    field $package Package $package
    field $package Version "$version"
    [ $package = python3-rovikif ] || field $package Architecture amd64
    field $package Source rovikif
    field $package Maintainer "RovikIF project <*>"
    field $package Priority optional
done
field librovikif1 Section libs
field librovikif1 Multi-Arch same
field librovikif1 Depends "*libc6 (>= *)*libstdc++6 (>= *)*"
field librovikif-dev Section libdevel
field librovikif-dev Depends "librovikif1 (= $version)"
field rovik Section devel
field rovik Depends "*libedit2 (>= *)*librovikif1 (>= $upstream)*"
field python3-rovikif Architecture all
field python3-rovikif Section python
field python3-rovikif Depends "python3, librovikif1 (>= $upstream)"
field python3-rovikif Recommends rovik
field rovik Suggests python3-rovikif
# The pytest plugin is registered where pytest looks for it.
dpkg-deb --fsys-tarfile "$(deb python3-rovikif)" |
    tar -xO "./$python/rovikif-$upstream.dist-info/entry_points.txt" |
    grep -qx "rovikif = rovikif.pytest_plugin" || fail "python3-rovikif registers no pytest plugin"
field librovikif1-dbgsym Depends "librovikif1 (= $version)"
field rovik-dbgsym Depends "rovik (= $version)"
field rovik-dbgsym Auto-Built-Package debug-symbols

# The library's shlibs: packages built against it depend on librovikif1 of this version or
# later; its ldconfig trigger.
control() { dpkg-deb --ctrl-tarfile "$(deb "$1")" | tar -xO "./$2"; }
[ "$(control librovikif1 shlibs)" = "librovikif 1 librovikif1 (>= $upstream)" ] ||
    fail "librovikif1's shlibs: $(control librovikif1 shlibs)"
[ "$(control librovikif1 triggers)" = "activate-noawait ldconfig" ] || fail "no ldconfig trigger"
# The Python modules compiled at installation and their compiled files removed with them.
control python3-rovikif postinst | grep -q "py3compile -p python3-rovikif" || fail "no py3compile"
control python3-rovikif prerm | grep -q "py3clean -p python3-rovikif" || fail "no py3clean"

for package in librovikif1 librovikif-dev rovik python3-rovikif librovikif1-dbgsym rovik-dbgsym; do
    mkdir -p "$work/tree/$package"
    dpkg-deb --extract "$(deb $package)" "$work/tree/$package"
    control $package md5sums >"$work/$package.md5sums"
    (cd "$work/tree/$package" && md5sum --quiet -c "$work/$package.md5sums") ||
        fail "$package: its md5sums do not match its files"
done
tree=$work/tree
# The binaries stripped, without a run path; their debug information by build id.
for binary in "usr/bin/rovik" "usr/lib/$ma/rovik/rovik_sim.so"; do
    readelf -d "$tree/rovik/$binary" | grep -E 'R(UN)?PATH' && fail "$binary has a run path"
    id=$(readelf -n "$tree/rovik/$binary" | sed -n 's/^ *Build ID: *//p')
    [ -f "$tree/rovik-dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
        fail "no debug information for $binary"
    readelf -S "$tree/rovik/$binary" | grep -q '\.debug_info' && fail "$binary is not stripped"
done
[ "$(readelf -d "$tree/librovikif1/usr/lib/$ma/librovikif.so.$upstream" |
    sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = librovikif.so.1 ] || fail "the library's soname"
# The unpacked rovik takes its default module from its private library directory.
out=$(cd "$work" && USERPROFILE=$work LD_LIBRARY_PATH=$tree/librovikif1/usr/lib/$ma \
    "$tree/rovik/usr/bin/rovik" -c clock 2>&1) || fail "the unpacked rovik: $out"
grep -qxF "rovik: module $tree/rovik/usr/lib/$ma/rovik/rovik_sim.so" <<<"$out" ||
    fail "the unpacked rovik did not take the simulator of usr/lib/$ma/rovik: $out"
# The pkg-config file and the CMake package name the system's directories.
grep -qx "libdir=\${prefix}/lib/$ma" "$tree/librovikif-dev/usr/lib/$ma/pkgconfig/rovikif.pc" &&
    grep -qx "prefix=/usr" "$tree/librovikif-dev/usr/lib/$ma/pkgconfig/rovikif.pc" ||
    fail "rovikif.pc: $(cat "$tree/librovikif-dev/usr/lib/$ma/pkgconfig/rovikif.pc")"
grep -q "\${_IMPORT_PREFIX}/lib/$ma/librovikif.so.$upstream" \
    "$tree/librovikif-dev/usr/lib/$ma/cmake/RovikIF/"RovikIFTargets-*.cmake ||
    fail "the CMake package does not name the library in /usr/lib/$ma"
# The documents: the changelog's entry for this version, the manual page with its sections.
zcat "$tree/rovik/usr/share/doc/rovik/changelog.Debian.gz" | head -1 |
    grep -qx "rovikif ($version) unstable; urgency=medium" || fail "changelog.Debian.gz"
man_page=$(zcat "$tree/rovik/usr/share/man/man1/rovik.1.gz")
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qx ".SH $section" <<<"$man_page" || fail "the manual page has no $section"
done
grep -q '^\\fB\\-\\-module\\fR' <<<"$man_page" || fail "the manual page does not list --module"

# lintian: the tags of errors and warnings, each with its package, against those that stay
# (README, "Installing on Debian"): the first packaging of a program closes no bug of
# Debian's, for no package made outside Debian's archive does.
# shellcheck disable=SC2086
tags=$(lintian --no-cfg $debs 2>&1 | grep -E '^[EW]: ' | awk '{print $1, $2, $3}' | LC_ALL=C sort)
expected=$(printf '%s\n' "W: librovikif-dev: initial-upload-closes-no-bugs" \
    "W: librovikif1: initial-upload-closes-no-bugs" "W: rovik: initial-upload-closes-no-bugs" \
    "W: python3-rovikif: initial-upload-closes-no-bugs" |
    LC_ALL=C sort)
[ "$tags" = "$expected" ] || fail "lintian says:"$'\n'"$tags"$'\n'"where it should say:"$'\n'"$expected"
echo "lintian: ${tags//$'\n'/; }"
[ $failed -eq 0 ] && echo "the packages hold what they should: $(printf '%s ' $debs)"
exit $failed
