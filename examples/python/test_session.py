"""The session of session.py as pytest tests, with rovikif's pytest plugin: a system on the
simulator for each test, released after it, and the calls of a failing test in its report.

    python3 -m pytest examples/python/test_session.py
    python3 -m pytest examples/python/test_session.py \\
        --rovik-library build/linux/lib/librovikif.so --rovik-module build/linux/bin/rovik_sim.dll
"""

from __future__ import annotations

import ctypes

import pytest

import rovikif
from rovikif import sim
from rovikif.trace import CallTrace


def test_a_breakpoint_stops_the_target(rovik_system: rovikif.System) -> None:
    job = sim.Job.breakpoint(7, 0x1040, comparator=0)
    assert rovik_system.program_rovik(job, sim.ACCESS_ANY, None) == (0, None)
    assert rovik_system.controls().run_until_halted(8, 100) == (sim.STATE_HALTED, None)
    assert rovik_system.get_stop_cpu_job_number() == (7, None)
    cycles = ctypes.c_ulonglong()
    assert rovik_system.read_counter_value(sim.COUNTER_CYCLES, 0, cycles).checked() == 0
    assert cycles.value == 20


def test_a_taken_comparator_is_refused_with_the_modules_text(
        rovik_system: rovikif.System, rovik_calls: CallTrace) -> None:
    job = sim.Job.breakpoint(7, 0x1040, comparator=0)
    rovik_system.program_rovik(job, sim.ACCESS_ANY, None)
    answer = rovik_system.program_rovik(job, sim.ACCESS_ANY, None)
    assert answer == (sim.E_IN_USE, "simulator: the comparator holds a job already")
    assert rovik_calls.of("ProgramRovik")[-1].error_text == answer.text


@pytest.mark.rovik_systems(1, 2, -5)
def test_every_system_starts_halted_at_reset(rovik_system: rovikif.System) -> None:
    assert rovik_system.get_current_state(sim.SELECT_PC) == (sim.RESET_ADDRESS, None)
    assert rovik_system.dsp_halt_refresh() == (sim.STATE_HALTED, None)
