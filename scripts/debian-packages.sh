#!/usr/bin/env bash
# Makes the Debian binary packages of a built tree, for amd64 and the like:
#   librovikif1        the shared library, with its shlibs file
#   librovikif-dev     the headers, the linker's link, the pkg-config file, the CMake package
#   rovik              the tool, the simulator module, the documents, the manual page, the
#                      bash completion
#   python3-rovikif    the Python package and its pytest plugin (architecture-independent)
# and librovikif1-dbgsym and rovik-dbgsym with their debug information.
# usage: scripts/debian-packages.sh BUILD_DIR OUT_DIR
# Each package is the tree's install of its component (cmake/RovikIFDebian.cmake), laid out
# under /usr, made with dpkg-deb; dependencies are computed by dpkg-shlibdeps. Needs cmake,
# dpkg-dev, binutils and gzip. Prints the files made, one a line.
set -euo pipefail
[ $# -eq 2 ] || { sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# The package version: the project version and the packaging's own revision.
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$upstream" ] || { echo "debian-packages: $build is no configured build tree" >&2; exit 1; }
version=$upstream-1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
maintainer='RovikIF project <packages@rovikif.example>'
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$build/CMakeCache.txt")
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")

# The packages' date: that of the changelog's last change, or SOURCE_DATE_EPOCH when the
# builder sets one.
release_time=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$source_dir/CHANGELOG.md")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/debian # dpkg-shlibdeps finds the packages' trees under debian/

# changelog.Debian from CHANGELOG.md: an entry for the package version, holding what the
# release holds (its section, and what is not released yet), a line per item.
changelog() {
    local date
    date=$(date -u -R -d "@$release_time")
    {
        echo "rovikif ($version) unstable; urgency=medium"
        echo
        python3 - "$source_dir/CHANGELOG.md" "$upstream" <<'PY'
import re, sys, textwrap
text = open(sys.argv[1], encoding="utf-8").read()
sections = re.split(r"^## ", text, flags=re.M)[1:]
items = []
for section in sections:
    title, _, body = section.partition("\n")
    if title.strip() not in ("Unreleased", sys.argv[2]):
        continue
    for part in re.split(r"^### ", body, flags=re.M):
        heading, _, rest = part.partition("\n")
        entries = re.split(r"^- ", rest, flags=re.M)[1:]
        if not entries:
            continue
        name = heading.strip() if heading.strip() and not heading.startswith("- ") else title
        items.append(f"  * {title.strip()}, {name}:")
        for entry in entries:
            words = " ".join(entry.split())
            items += textwrap.wrap(words, 78, initial_indent="    - ", subsequent_indent="      ")
print("\n".join(items))
PY
        echo
        echo " -- $maintainer  $date"
    } | gzip -9n >"$1/changelog.Debian.gz"
}

copyright() {
    cat >"$1/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: RovikIF
Upstream-Contact: $maintainer

Files: *
Copyright: $(date -u +%Y -d "@$release_time") the RovikIF project
License: Apache-2.0
 Licensed under the Apache License, Version 2.0 (the "License"); you may not use this
 software except in compliance with the License. You may obtain a copy of the License at
 http://www.apache.org/licenses/LICENSE-2.0
 .
 Unless required by applicable law or agreed to in writing, software distributed under the
 License is distributed on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND,
 either express or implied. See the License for the specific language governing
 permissions and limitations under the License.
 .
 On Debian systems, the complete text of the Apache License, Version 2.0, can be found in
 /usr/share/common-licenses/Apache-2.0.
COPYRIGHT
}

# stage PACKAGE COMPONENT: the component installed under /usr in the package's tree, with
# its documentation directory and Debian's file modes.
stage() {
    local root=$stage/$1
    mkdir -p "$root/DEBIAN"
    if [ -n "$2" ]; then
        DESTDIR=$root cmake --install "$build" --prefix /usr --component "$2" >/dev/null
    fi
    mkdir -p "$root/usr/share/doc/$1"
    copyright "$root/usr/share/doc/$1"
    changelog "$root/usr/share/doc/$1"
    # Manual pages compressed, as Debian keeps them.
    if [ -d "$root/usr/share/man" ]; then
        find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
    fi
    find "$root" -type d -exec chmod 0755 {} +
    find "$root" -type f -exec chmod 0644 {} +
    [ ! -d "$root/usr/bin" ] || find "$root/usr/bin" -type f -exec chmod 0755 {} +
}

# split PACKAGE FILE...: each binary's debug information into PACKAGE-dbgsym, under
# /usr/lib/debug/.build-id/, and the binary stripped as Debian strips (a shared object of
# its unneeded symbols as well), with a debug link to it. Answers the build ids in $build_ids.
split() {
    local package=$1 file id debug
    shift
    build_ids=
    local root=$stage/$package-dbgsym
    mkdir -p "$root/DEBIAN" "$root/usr/share/doc"
    ln -s "$package" "$root/usr/share/doc/$package-dbgsym"
    for file in "$@"; do
        id=$(readelf -n "$file" | sed -n 's/^ *Build ID: *//p')
        [ -n "$id" ] || { echo "debian-packages: $file has no build id" >&2; exit 1; }
        debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
        mkdir -p "$(dirname "$debug")"
        "$objcopy" --only-keep-debug --compress-debug-sections "$file" "$debug"
        case $file in
        *.so*) "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
        *) "$strip" --remove-section=.comment --remove-section=.note "$file" ;;
        esac
        "$objcopy" --add-gnu-debuglink="$debug" "$file"
        build_ids+=${build_ids:+ }$id
    done
    find "$root" -type d -exec chmod 0755 {} +
    find "$root" -type f -exec chmod 0644 {} +
}

# shlibs_depends FILE...: the Depends of binaries, as dpkg-shlibdeps computes them from the
# shlibs and symbols files of the system and of librovikif1's tree.
shlibs_depends() {
    (cd "$work" && dpkg-shlibdeps -O -l"$stage/librovikif1/usr/lib/$multiarch" "$@" 2>&1 >"$work/substvars" |
        { grep -v "^dpkg-shlibdeps: warning: .*binaries to look for a dependency" >&2 || true; })
    sed -n 's/^shlibs:Depends=//p' "$work/substvars"
}

# build_package PACKAGE FIELDS...: DEBIAN/control, md5sums, and the package made with dpkg-deb.
build_package() {
    local package=$1 root=$stage/$1
    shift
    local size architecture=${package_architecture:-$arch}
    size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
    {
        echo "Package: $package"
        echo "Source: rovikif"
        echo "Version: $version"
        echo "Architecture: $architecture"
        echo "Maintainer: $maintainer"
        echo "Installed-Size: $size"
        printf '%s\n' "$@"
    } >"$root/DEBIAN/control"
    (cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z |
        xargs -0r md5sum) >"$root/DEBIAN/md5sums"
    chmod 0644 "$root"/DEBIAN/*
    for script in postinst prerm; do
        [ ! -f "$root/DEBIAN/$script" ] || chmod 0755 "$root/DEBIAN/$script"
    done
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_$architecture.deb" >/dev/null
    echo "$out/${package}_${version}_$architecture.deb"
}

mkdir -p "$stage"
printf 'Source: rovikif\n\nPackage: rovik\nArchitecture: any\n' >"$work/control"
mkdir -p "$work/debian" && mv "$work/control" "$work/debian/control"

# The long descriptions, a line each of at most 80 columns.
description_head=(" RovikIF is the library a debugger host loads to reach the on-chip debug"
    " units of target processors: for each target system it loads the processor's"
    " entity module and forwards every call of its flat C interface to the module.")

# librovikif1
stage librovikif1 deb-librovikif1
library=$(find "$stage/librovikif1/usr/lib/$multiarch" -maxdepth 1 -type f -name 'librovikif.so.*')
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = librovikif.so.1 ] || { echo "debian-packages: soname $soname, not librovikif.so.1" >&2; exit 1; }
echo "librovikif 1 librovikif1 (>= $upstream)" >"$stage/librovikif1/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$stage/librovikif1/DEBIAN/triggers"
split librovikif1 "$library"
library_ids=$build_ids
depends=$(shlibs_depends "$library")
build_package librovikif1 "Depends: $depends" "Section: libs" "Priority: optional" \
    "Multi-Arch: same" "Description: debug-unit interface library for entity modules" \
    "${description_head[@]}" " ." " This package holds the shared library."

# librovikif-dev
stage librovikif-dev deb-librovikif-dev
build_package librovikif-dev "Depends: librovikif1 (= $version)" "Section: libdevel" \
    "Priority: optional" "Multi-Arch: same" \
    "Description: debug-unit interface library for entity modules (development files)" \
    "${description_head[@]}" " ." \
    " This package holds the headers for hosts and entity modules, the pkg-config" \
    " file and the CMake package (find_package(RovikIF) gives RovikIF::RovikIF)."

# rovik
stage rovik deb-rovik
simulator=$stage/rovik/usr/lib/$multiarch/rovik/rovik_sim.so
split rovik "$stage/rovik/usr/bin/rovik" "$simulator"
rovik_ids=$build_ids
depends=$(shlibs_depends "$stage/rovik/usr/bin/rovik" "$simulator")
build_package rovik "Depends: $depends" "Suggests: python3-rovikif" "Section: devel" "Priority: optional" \
    "Multi-Arch: foreign" "Description: host tool and simulator for the RovikIF library" \
    "${description_head[@]}" " ." \
    " rovik runs debug sessions through RovikIF from scripts, from the command line" \
    " or at a prompt with completion, checks entity modules and draws the calls of a" \
    " traced session as a page. The simulator entity module it drives by default" \
    " comes with it, as do example sessions and documents."

# python3-rovikif: pure Python over ctypes, which loads librovikif.so.1 of the system.
stage python3-rovikif python
# Its modules compiled at installation and their compiled files removed with it, as Debian's
# Python packages do: otherwise the interpreter's __pycache__ stays behind after a purge.
cat >"$stage/python3-rovikif/DEBIAN/postinst" <<'SCRIPT'
#!/bin/sh
set -e
if command -v py3compile >/dev/null 2>&1; then
	py3compile -p python3-rovikif
fi
SCRIPT
cat >"$stage/python3-rovikif/DEBIAN/prerm" <<'SCRIPT'
#!/bin/sh
set -e
if command -v py3clean >/dev/null 2>&1; then
	py3clean -p python3-rovikif
else
	dpkg -L python3-rovikif | sed -En -e '/^(.*)\/(.+)\.py$/s,,rm "\1/__pycache__/\2".*,e'
	find /usr/lib/python3/dist-packages/rovikif -type d -name __pycache__ -empty -delete
fi
SCRIPT
package_architecture=all build_package python3-rovikif "Depends: python3, librovikif1 (>= $upstream)" \
    "Recommends: rovik" "Section: python" "Priority: optional" "Multi-Arch: foreign" \
    "Description: Python package and pytest plugin for the RovikIF library" \
    "${description_head[@]}" " ." \
    " This package holds the Python package rovikif: RovikIF's operations as Python" \
    " methods, the simulator's controls, the call trace's records, and a pytest" \
    " plugin whose fixtures create a system on the simulator for each test."

# The debug information
for package in librovikif1 rovik; do
    ids=$library_ids
    [ "$package" = rovik ] && ids=$rovik_ids
    multi=same
    [ "$package" = rovik ] && multi=foreign
    build_package "$package-dbgsym" "Depends: $package (= $version)" "Section: debug" \
        "Priority: optional" "Multi-Arch: $multi" "Auto-Built-Package: debug-symbols" \
        "Build-Ids: $ids" "Description: debug symbols for $package"
done
