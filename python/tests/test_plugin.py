"""The pytest plugin, run by pytester: its fixtures, options and marker, and a failing test's
report."""

from __future__ import annotations

import os
import stat
from pathlib import Path

import pytest

from rovikif import pytest_plugin

from conftest import LIBRARY, SIMULATOR, entity

OPTIONS = ["--rovik-library", LIBRARY, "--rovik-module", SIMULATOR, "-p", "no:cacheprovider"]


def run(pytester: pytest.Pytester, source: str, *options: str) -> pytest.RunResult:
    pytester.makepyfile(test_inner=source)
    return pytester.runpytest(*(options or tuple(OPTIONS)))


def test_a_system_on_the_simulator_released_after_the_test(pytester: pytest.Pytester) -> None:
    result = run(pytester, """
import ctypes
from rovikif import sim

kept = []

def test_created(rovik_system, rovik_library):
    kept.append(rovik_system)
    assert rovik_system.system_id == 1
    assert rovik_library.module_file(1).path.endswith("/rovik_sim.so")
    assert rovik_system.controls().run(8).text is None

def test_released_after_it(rovik_library):
    assert kept[0].released and kept[0].release_answer == (1, None)
    assert rovik_library.module_file(1) is None
""")
    result.assert_outcomes(passed=2)


def test_the_marker_runs_the_test_on_each_system_id(pytester: pytest.Pytester) -> None:
    result = run(pytester, """
import pytest

@pytest.mark.rovik_systems(1, 5, -5)
def test_each(rovik_system, rovik_system_id):
    assert rovik_system.system_id == rovik_system_id
    assert rovik_system.get_stop_cpu_job_number() == (0, None)
""", *OPTIONS, "-v")
    result.assert_outcomes(passed=3)
    result.stdout.fnmatch_lines(["*test_each?system1? PASSED*", "*test_each?system5? PASSED*",
                                 "*test_each?system-5? PASSED*"])


def test_rovik_calls_holds_the_tests_records(pytester: pytest.Pytester) -> None:
    result = run(pytester, """
def test_records(rovik_system, rovik_calls):
    rovik_system.get_current_state(0)
    assert [c.export for c in rovik_calls.calls] == ["CreateSystemFromPath", "GetCurrentState"]
""")
    result.assert_outcomes(passed=1)


def test_a_failing_test_reports_its_last_calls_and_the_error_texts(
        pytester: pytest.Pytester) -> None:
    result = run(pytester, """
from rovikif import sim

def test_fails(rovik_system):
    job = sim.Job.breakpoint(7, 0x1040, 0)
    rovik_system.program_rovik(job, sim.ACCESS_ANY, None)
    rovik_system.program_rovik(job, sim.ACCESS_ANY, None)
    assert False, "the test's own failure"
""")
    result.assert_outcomes(failed=1)
    result.stdout.fnmatch_lines([
        "*- rovik calls -*",
        "*RovikIF: call CreateSystemFromPath(systemId=1, modulePath=*",
        "*RovikIF: call ProgramRovik(job=0x*, systemId=1, access=3, unit=null) = -4; module; "
        "text \"simulator: the comparator holds a job already\"*",
        "*- rovik error texts -*",
        "simulator: the comparator holds a job already",
    ])


def test_a_release_that_answers_other_than_the_id_fails_the_test(
        pytester: pytest.Pytester) -> None:
    result = run(pytester, """
def test_released(rovik_system):
    pass
""", "--rovik-library", LIBRARY, "--rovik-module", entity("entity_release_fails"))
    result.assert_outcomes(passed=1, errors=1)
    result.stdout.fnmatch_lines(["*the release of system 1 answered -4, error text "
                                 "'test entity: the preset failure'*"])


def test_a_creation_that_fails_fails_the_test(pytester: pytest.Pytester) -> None:
    result = run(pytester, """
def test_created(rovik_system):
    pass
""", "--rovik-library", LIBRARY, "--rovik-module", entity("no_such_module"))
    result.assert_outcomes(errors=1)
    result.stdout.fnmatch_lines(["*system 1 cannot be created from */no_such_module.dll: 1, "
                                 "QOV could not be properly initialized.*"])


def test_the_default_module_is_the_simulator_beside_rovik(
        monkeypatch: pytest.MonkeyPatch, tmp_path: Path) -> None:
    rovik = tmp_path / "rovik"
    rovik.write_text("#!/bin/sh\n")
    rovik.chmod(rovik.stat().st_mode | stat.S_IXUSR)
    (tmp_path / "rovik_sim.so").write_bytes(b"")
    monkeypatch.setenv("PATH", str(tmp_path))
    assert pytest_plugin.default_module() == os.path.join(str(tmp_path), "rovik_sim.dll")
