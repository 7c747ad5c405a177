"""Finding and loading the library: the search order, and the check that the file is RovikIF.

The Windows rules (RovikIF.dll, wide names, the package's copy beside it) are checked here as
rules; the package has not been run on Windows."""

from __future__ import annotations

import os
import shutil
from pathlib import Path
from typing import Optional, Union

import pytest

import rovikif
from rovikif import _library

from conftest import BIN, LIBRARY, SIMULATOR

PACKAGE_POSIX = "/usr/lib/python3/dist-packages/rovikif"
PACKAGE_NT = "C:\\Python311\\Lib\\site-packages\\rovikif"


@pytest.mark.parametrize("path, environ, package_copy, platform, package_dir, expected", [
    # The path given wins over everything else, as given (bytes stay bytes on POSIX).
    ("/opt/x/librovikif.so", {"ROVIKIF_LIBRARY": "/y.so"}, True, "posix", PACKAGE_POSIX,
     ("/opt/x/librovikif.so", "argument")),
    (b"/opt/\xe9/librovikif.so", {}, False, "posix", PACKAGE_POSIX,
     (b"/opt/\xe9/librovikif.so", "argument")),
    (Path("/opt/x/librovikif.so"), {}, False, "posix", PACKAGE_POSIX,
     ("/opt/x/librovikif.so", "argument")),
    # Then ROVIKIF_LIBRARY, unless empty.
    (None, {"ROVIKIF_LIBRARY": "/y.so"}, True, "posix", PACKAGE_POSIX, ("/y.so", "ROVIKIF_LIBRARY")),
    (None, {"ROVIKIF_LIBRARY": ""}, True, "posix", PACKAGE_POSIX,
     (PACKAGE_POSIX + "/librovikif.so.1", "package")),
    # Then the package's own copy, then the loader's search for the soname.
    (None, {}, True, "posix", PACKAGE_POSIX, (PACKAGE_POSIX + "/librovikif.so.1", "package")),
    (None, {}, False, "posix", PACKAGE_POSIX, ("librovikif.so.1", "loader")),
    # Windows: the DLL's name, backslashes, and wide (str) names only.
    ("C:\\RovikIF\\bin\\RovikIF.dll", {}, True, "nt", PACKAGE_NT,
     ("C:\\RovikIF\\bin\\RovikIF.dll", "argument")),
    (b"C:\\RovikIF\\bin\\RovikIF.dll", {}, True, "nt", PACKAGE_NT,
     ("C:\\RovikIF\\bin\\RovikIF.dll", "argument")),
    (None, {"ROVIKIF_LIBRARY": "D:\\r\\RovikIF.dll"}, True, "nt", PACKAGE_NT,
     ("D:\\r\\RovikIF.dll", "ROVIKIF_LIBRARY")),
    (None, {}, True, "nt", PACKAGE_NT, (PACKAGE_NT + "\\RovikIF.dll", "package")),
    (None, {}, False, "nt", PACKAGE_NT, ("RovikIF.dll", "loader")),
])
def test_the_library_is_looked_for_in_order(
        path: Optional[Union[str, bytes, Path]], environ: dict[str, str], package_copy: bool,
        platform: str, package_dir: str, expected: tuple[Union[str, bytes], str]) -> None:
    looked_at: list[str] = []

    def exists(name: str) -> bool:
        looked_at.append(name)
        return package_copy

    candidate = rovikif.library_candidate(path, environ, package_dir, platform, exists)
    assert tuple(candidate) == expected
    # The package's copy is looked for only when nothing names a file.
    assert looked_at == ([] if expected[1] in ("argument", "ROVIKIF_LIBRARY")
                         else [expected[0] if expected[1] == "package"
                               else os.path.join(package_dir, "librovikif.so.1")
                               if platform == "posix" else package_dir + "\\RovikIF.dll"])


def test_a_platform_without_the_library_is_refused() -> None:
    with pytest.raises(rovikif.LibraryError, match="no library for the platform 'java'"):
        rovikif.library_candidate(None, {}, "/p", "java", lambda _: True)


def test_the_path_given_is_loaded() -> None:
    lib = rovikif.load(LIBRARY)
    assert (lib.name, lib.source) == (LIBRARY, "argument")


def test_rovikif_library_names_the_file(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("ROVIKIF_LIBRARY", LIBRARY)
    lib = rovikif.load()
    assert (lib.name, lib.source) == (LIBRARY, "ROVIKIF_LIBRARY")


def test_the_packages_own_copy_is_found(monkeypatch: pytest.MonkeyPatch, tmp_path: Path) -> None:
    shutil.copy(LIBRARY, tmp_path / "librovikif.so.1")
    monkeypatch.delenv("ROVIKIF_LIBRARY", raising=False)
    monkeypatch.setattr(_library, "_package_dir", lambda: str(tmp_path))
    lib = rovikif.load()
    assert (lib.name, lib.source) == (str(tmp_path / "librovikif.so.1"), "package")
    assert lib.handle != rovikif.load(LIBRARY).handle  # a copy is an instance of its own


@pytest.mark.parametrize("case, make, message", [
    ("missing", None, r"cannot load RovikIF .*/missing\.so \(the path given\): .*No such file"),
    ("a text file", "text", r"cannot load RovikIF .*/a text file\.so \(the path given\)"),
    # The simulator is a shared library, but no RovikIF: it lacks CreateSystemFromPath.
    ("the simulator", "simulator",
     r"/the simulator\.so \(the path given\) is not RovikIF: it does not export "
     r"CreateSystemFromPath"),
])
def test_what_is_not_rovikif_is_refused_with_the_reason(tmp_path: Path, case: str,
                                                        make: Optional[str], message: str) -> None:
    path = tmp_path / (case + ".so")
    if make == "text":
        path.write_text("plain text\n")
    elif make == "simulator":
        shutil.copy(os.path.join(BIN, "rovik_sim.so"), path)
    with pytest.raises(rovikif.LibraryError, match=message):
        rovikif.load(path)


def test_the_simulator_named_as_a_windows_host_names_it_is_no_library() -> None:
    # The package loads the library by the name given: x.dll is RovikIF's rule for modules.
    with pytest.raises(rovikif.LibraryError, match="cannot load RovikIF"):
        rovikif.load(SIMULATOR)
