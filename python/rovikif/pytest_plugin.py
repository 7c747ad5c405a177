"""The pytest plugin of rovikif (entry point ``pytest11``): RovikIF and a system on the
simulator as fixtures, the call records of each test, and a failing test's last calls in its
report.

Fixtures:
    rovik_library   the library, loaded once per session with the call trace
                    (--rovik-library PATH, else as rovikif.load finds it)
    rovik_system    a system created for the test on the simulator, found where rovik finds
                    its default module (beside the rovik program; the Debian package's place),
                    or on the module --rovik-module names; released after the test, which
                    fails when the release answers other than the system's id
    rovik_system_id the id rovik_system is created with: 1, or each id of the marker
    rovik_calls     the call records of the test (rovikif.trace.CallTrace)

Marker: ``@pytest.mark.rovik_systems(1, 5, -5)`` runs the test once on each system id.
"""

from __future__ import annotations

import os
import shutil
import sysconfig
from typing import Any, Generator, Optional

import pytest

import rovikif
from rovikif.trace import CallTrace

#: How many call records a failing test's report shows.
REPORTED_CALLS = 20

_LIBRARY_KEY = pytest.StashKey[rovikif.Library]()
_TRACE_KEY = pytest.StashKey[CallTrace]()


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("rovikif", "RovikIF")
    group.addoption("--rovik-library", metavar="PATH", default=None,
                    help="the RovikIF library to load (default: as rovikif.load finds it)")
    group.addoption("--rovik-module", metavar="PATH", default=None,
                    help="the entity module of rovik_system (default: the simulator, where "
                         "rovik finds its default module)")


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line("markers", "rovik_systems(*ids): run the test on each of these "
                                       "system ids (the rovik_system fixture)")


def pytest_generate_tests(metafunc: pytest.Metafunc) -> None:
    marker = metafunc.definition.get_closest_marker("rovik_systems")
    if marker is None or "rovik_system_id" not in metafunc.fixturenames:
        return
    ids = list(marker.args)
    if not ids or not all(isinstance(i, int) and not isinstance(i, bool) for i in ids):
        raise pytest.UsageError("rovik_systems takes one or more system ids (ints)")
    metafunc.parametrize("rovik_system_id", ids, ids=["system%d" % i for i in ids])


def default_module() -> Optional[str]:
    """The simulator where rovik finds its default module: beside the rovik program on PATH,
    else in the Debian package's place (/usr/lib/<multiarch>/rovik/)."""
    name = "rovik_sim.dll"
    rovik = shutil.which("rovik")
    places = []
    if rovik is not None:
        places.append(os.path.dirname(os.path.realpath(rovik)))
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        places.append(os.path.join("/usr/lib", str(multiarch), "rovik"))
    for place in places:
        path = os.path.join(place, name)
        # RovikIF loads x.dll as x.so on Linux.
        if os.path.isfile(path) or os.path.isfile(os.path.splitext(path)[0] + ".so"):
            return path
    return None


@pytest.fixture(scope="session")
def _rovik_session_library(request: pytest.FixtureRequest) -> rovikif.Library:
    path = request.config.getoption("--rovik-library")
    try:
        library = rovikif.load(path, trace_calls=True)
    except rovikif.RovikIFError as error:
        raise pytest.UsageError(str(error)) from error
    request.config.stash[_LIBRARY_KEY] = library
    return library


@pytest.fixture
def rovik_library(_rovik_session_library: rovikif.Library,
                  _rovik_test_calls: CallTrace) -> rovikif.Library:
    """RovikIF, loaded once for the session with the call trace."""
    return _rovik_session_library


@pytest.fixture
def _rovik_test_calls(request: pytest.FixtureRequest,
                      _rovik_session_library: rovikif.Library) -> Generator[CallTrace, None, None]:
    with _rovik_session_library.call_trace() as calls:
        request.node.stash[_TRACE_KEY] = calls
        yield calls


@pytest.fixture
def rovik_calls(_rovik_test_calls: CallTrace) -> CallTrace:
    """The call records of the test: ``rovik_calls.calls`` reads those written so far."""
    return _rovik_test_calls


@pytest.fixture
def rovik_system_id() -> int:
    """The system id of rovik_system: 1, unless the rovik_systems marker gives others."""
    return 1


@pytest.fixture
def rovik_system(request: pytest.FixtureRequest, rovik_library: rovikif.Library,
                 rovik_system_id: int) -> Generator[rovikif.System, None, None]:
    """A system created for the test on the simulator (or --rovik-module), released after
    it; the test fails when the release answers other than the system's id."""
    module = request.config.getoption("--rovik-module") or default_module()
    if module is None:
        raise pytest.UsageError("no simulator found beside rovik or in its package's place: "
                                "--rovik-module names the entity module")
    try:
        system = rovik_library.system(rovik_system_id, module)
    except rovikif.CreationError as error:
        pytest.fail(str(error), pytrace=False)
    yield system
    if not system.released:
        answer = system.release()
        if answer.result != rovik_system_id:
            pytest.fail("the release of system %d answered %d%s"
                        % (rovik_system_id, answer.result,
                           "" if answer.text is None else ", error text %r" % answer.text),
                        pytrace=False)


def _report_sections(calls: CallTrace) -> list[tuple[str, str]]:
    records = calls.read().calls
    if not records:
        return []
    last = records[-REPORTED_CALLS:]
    lines = ["%s %s" % (call.stamp, call.record) for call in last]
    if len(records) > len(last):
        lines.insert(0, "(the last %d of %d calls)" % (len(last), len(records)))
    sections = [("rovik calls", "\n".join(lines))]
    texts: list[str] = []
    for call in records:
        text = call.error_text
        if text is not None and text not in texts:
            texts.append(text)
    if texts:
        sections.append(("rovik error texts", "\n".join(texts)))
    return sections


# pytest 7.2 declares hookimpl without types.
@pytest.hookimpl(hookwrapper=True)  # type: ignore[misc]
def pytest_runtest_makereport(item: pytest.Item, call: Any) -> Generator[None, Any, None]:
    outcome = yield
    report: pytest.TestReport = outcome.get_result()
    calls = item.stash.get(_TRACE_KEY, None)
    if report.failed and calls is not None:
        try:
            sections = _report_sections(calls)
        except OSError as error:
            sections = [("rovik calls", "the log cannot be read: %s" % error)]
        for title, text in sections:
            report.sections.append((title, text))
