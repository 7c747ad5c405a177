"""What the package's tests share: the library loaded once with the call trace, and the
paths of the build they test (set by ctest; the linux build of this tree otherwise).

The tests run on Linux. On Windows the package loads RovikIF.dll by the same rules, which
test_load.py checks as rules only: a Windows run of the package is untested (its suite runs
under Wine without a Windows Python).
"""

from __future__ import annotations

import atexit
import ctypes
import os
import shutil
import tempfile
from typing import Iterator

import pytest

# A user profile of the run's own, set before the library's first creation: RovikIF's trace
# directory and log file go there.
_profile = tempfile.mkdtemp(prefix="rovikif-tests-")
os.environ["USERPROFILE"] = _profile
atexit.register(shutil.rmtree, _profile, True)

import rovikif  # noqa: E402

pytest_plugins = ["pytester"]

SOURCE = os.environ.get("ROVIKIF_TEST_SOURCE") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
_BUILD = os.path.join(SOURCE, "build", "linux")
LIBRARY = os.environ.get("ROVIKIF_LIBRARY") or os.path.join(_BUILD, "lib", "librovikif.so")
BIN = os.environ.get("ROVIKIF_TEST_BIN") or os.path.join(_BUILD, "bin")
ENTITIES = os.environ.get("ROVIKIF_TEST_ENTITIES") or os.path.join(BIN, "entities")
RECORDS_DUMP = (os.environ.get("ROVIKIF_TEST_RECORDS_DUMP")
                or os.path.join(BIN, "timeline_records_dump"))
#: The simulator, named as hosts name entity modules (RovikIF loads rovik_sim.so).
SIMULATOR = os.path.join(BIN, "rovik_sim.dll")

_installed = os.environ.get("ROVIKIF_TEST_INSTALLED")
if _installed and not os.path.abspath(rovikif.__file__).startswith(os.path.abspath(_installed)):
    raise RuntimeError("the tests import rovikif from %s, not from the installation in %s"
                       % (rovikif.__file__, _installed))


def entity(name: str) -> str:
    """A variant of the test entity module (tests/entities)."""
    return os.path.join(ENTITIES, name + ".dll")


@pytest.fixture(scope="session")
def lib() -> rovikif.Library:
    return rovikif.load(LIBRARY, trace_calls=True)


_next_id = [100]


@pytest.fixture
def system_id() -> int:
    """A system id no other test uses."""
    _next_id[0] += 1
    return _next_id[0]


@pytest.fixture
def simulator(lib: rovikif.Library, system_id: int) -> Iterator[rovikif.System]:
    with lib.system(system_id, SIMULATOR) as system:
        yield system


class EntityCall(ctypes.Structure):
    """TestEntityCall (tests/entities/test_entity_control.h)."""

    _fields_ = [("entryPoint", ctypes.c_char * 48), ("argumentCount", ctypes.c_int),
                ("arguments", ctypes.c_int64 * 6), ("errorTextOnEntry", ctypes.c_void_p)]


class EntityState(ctypes.Structure):
    """The beginning of TestEntityState: the calls the entry points received."""

    _fields_ = [("callCount", ctypes.c_int), ("calls", EntityCall * 256)]


def entity_state(system: rovikif.System) -> "ctypes._Pointer[EntityState]":
    """The state of the test entity instance RovikIF holds for the system."""
    loaded = system.module_file()
    assert loaded is not None
    module = ctypes.CDLL(loaded.raw)  # type: ignore[arg-type]
    state = module.TestEntity_State
    state.restype = ctypes.POINTER(EntityState)
    result: ctypes._Pointer[EntityState] = state()
    return result
