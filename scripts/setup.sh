#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is missing.
# usage: scripts/setup.sh [deb]   (deb: only what the Debian packages' build needs)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The Debian packages (scripts/package.sh deb): the Linux build, its manual page (Python),
# dpkg-shlibdeps (dpkg-dev) and lintian.
if [ "${1:-}" = deb ]; then
    packages=(cmake ninja-build g++ pkgconf libcli11-dev libedit-dev python3 dpkg-dev lintian)
    missing=()
    command -v cmake >/dev/null || missing+=(cmake)
    command -v ninja >/dev/null || missing+=(ninja-build)
    command -v g++ >/dev/null || missing+=(g++)
    command -v pkg-config >/dev/null || missing+=(pkgconf)
    [ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
    [ -f /usr/include/histedit.h ] || missing+=(libedit-dev)
    [ -x /usr/bin/python3 ] || missing+=(python3)
    command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
    command -v lintian >/dev/null || missing+=(lintian)
    # The Debian packages' test: dpkg-shlibdeps, lintian, and bash's completion for rovik's.
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v lintian >/dev/null || missing+=(lintian)
[ -f /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
install_missing "${packages[*]}" "${missing[@]}"
    exit
fi

# wine64-preloader reserves the fixed addresses Wine needs before anything else is mapped:
# without it the randomised heap of the loader lands on the shared user data now and then
# and the program dies at start ("failed to map the shared user data").
packages=(cmake ninja-build g++ googletest g++-mingw-w64-x86-64-posix wine64 wine64-preloader
          pkgconf libcli11-dev libedit-dev clang-14 libclang-rt-14-dev abi-dumper
          abi-compliance-checker valgrind python3 chromium clang lld dpkg-dev lintian
          bash-completion python3-pytest mypy python3-venv python3-pip python3-setuptools
          python3-wheel)

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v g++ >/dev/null || missing+=(g++)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
[ -x /usr/lib/wine/wine64-preloader ] || missing+=(wine64-preloader)
command -v pkg-config >/dev/null || missing+=(pkgconf)
[ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
[ -f /usr/include/histedit.h ] || missing+=(libedit-dev)
# The fuzz targets: clang and its libFuzzer and sanitizer runtimes.
command -v clang++-14 >/dev/null || missing+=(clang-14)
compgen -G '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
    missing+=(libclang-rt-14-dev)
# The symbol look-up's comparison with the loader builds its modules with clang++ and links them
# with ld.lld too (ld.gold comes with binutils).
command -v clang++ >/dev/null || missing+=(clang)
command -v ld.lld >/dev/null || missing+=(lld)
command -v abi-dumper >/dev/null || missing+=(abi-dumper)
command -v abi-compliance-checker >/dev/null || missing+=(abi-compliance-checker)
command -v valgrind >/dev/null || missing+=(valgrind)
# Debian's own interpreter runs the Python host (examples/python), whatever else is on PATH.
[ -x /usr/bin/python3 ] || missing+=(python3)
# The rovikif package's tests, its type check, and its installation with pip into a virtual
# environment (python3-wheel lets pip build the wheel offline).
/usr/bin/python3 -c 'import pytest' 2>/dev/null || missing+=(python3-pytest)
[ -x /usr/bin/mypy ] || missing+=(mypy)
/usr/bin/python3 -c 'import ensurepip' 2>/dev/null || missing+=(python3-venv)
/usr/bin/python3 -m pip --version >/dev/null 2>&1 || missing+=(python3-pip)
/usr/bin/python3 -c 'import setuptools' 2>/dev/null || missing+=(python3-setuptools)
/usr/bin/python3 -c 'import wheel' 2>/dev/null || missing+=(python3-wheel)
# Headless chromium renders the page of rovik timeline in its test.
command -v chromium >/dev/null || missing+=(chromium)
# The Debian packages' test: dpkg-shlibdeps, lintian, and bash's completion for rovik's.
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v lintian >/dev/null || missing+=(lintian)
[ -f /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
install_missing "${packages[*]}" "${missing[@]}"
