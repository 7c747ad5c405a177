"""rovikif.sim against include/rovikif/sim.h, and the simulator's controls."""

from __future__ import annotations

import ctypes
import os
import re

import pytest

import rovikif
from rovikif import sim

from conftest import SIMULATOR, SOURCE, entity


def header() -> str:
    with open(os.path.join(SOURCE, "include", "rovikif", "sim.h"), encoding="utf-8") as text:
        return text.read()


def test_every_number_of_the_header_is_in_the_module() -> None:
    defines = re.findall(r"^#define ROVIKSIM_(\w+) \(?(-?(?:0x)?[0-9a-fA-F]+)u?\)?", header(),
                         re.MULTILINE)
    assert len(defines) > 40
    for name, value in defines:
        assert getattr(sim, name) == int(value, 0), name


def test_the_job_structure_has_the_headers_fields() -> None:
    body = re.search(r"typedef struct RovikSimJob \{(.*?)\} RovikSimJob;", header(), re.S)
    assert body is not None
    fields = re.findall(r"^\s*(int|unsigned) (\w+);", body.group(1), re.MULTILINE)
    ctype = {"int": ctypes.c_int, "unsigned": ctypes.c_uint}
    assert [(name, ctype[kind]) for kind, name in fields] == sim.Job._fields_


def test_the_controls_run_halt_access_and_clock(simulator: rovikif.System) -> None:
    controls = simulator.controls()
    watch = sim.Job.watch(9, 0x2000, comparator=sim.FIRST_DATA_COMPARATOR)
    assert simulator.program_rovik(watch, sim.ACCESS_WRITE, None) == (0, None)
    assert controls.access(0x2000, sim.ACCESS_WRITE, 3) == (0, None)
    assert controls.run(100) == (sim.STATE_HALTED, None)
    assert simulator.get_stop_cpu_job_number() == (9, None)
    assert controls.run(5) == (sim.STATE_RUNNING, None)
    assert controls.halt() == (sim.STATE_HALTED, None)
    clock = controls.clock()
    assert clock.result == 0 and clock.text is None and clock.cycles > 5


@pytest.mark.parametrize("call, error", [
    (lambda c: c.run(-1), OverflowError),
    (lambda c: c.run(2 ** 64), OverflowError),
    (lambda c: c.run(True), TypeError),
    (lambda c: c.access(2 ** 32, sim.ACCESS_READ), OverflowError),
    (lambda c: c.access(0, sim.ACCESS_READ, -1), OverflowError),
])
def test_control_arguments_are_checked(simulator: rovikif.System, call: object,
                                       error: type[Exception]) -> None:
    with pytest.raises(error):
        call(simulator.controls())  # type: ignore[operator]


def test_the_controls_end_with_their_system(lib: rovikif.Library, system_id: int) -> None:
    with lib.system(system_id, SIMULATOR) as system:
        controls = system.controls()
        assert controls.run(0).text is None
    assert controls.closed
    with pytest.raises(rovikif.ControlsError, match="closed"):
        controls.run(1)


def test_a_module_without_controls_says_so(lib: rovikif.Library, system_id: int) -> None:
    with lib.system(system_id, entity("entity_full")) as system:
        with pytest.raises(rovikif.ControlsError, match="has no simulator controls"):
            system.controls()


@pytest.mark.parametrize("variable, system", [
    ("ROVIKIF_MODULE_OVERRIDE", 5), ("ROVIKIF_MODULE_OVERRIDE_5", 5),
    ("ROVIKIF_MODULE_OVERRIDE_M5", -5),
])
def test_the_controls_are_found_in_the_file_an_override_chose(
        lib: rovikif.Library, monkeypatch: pytest.MonkeyPatch, variable: str, system: int) -> None:
    monkeypatch.setenv(variable, SIMULATOR)
    with lib.system(system, entity("no_such_module")) as created:
        loaded = created.module_file()
        assert loaded is not None
        assert loaded.path.endswith("/rovik_sim.so") and loaded.variable == variable
        assert created.controls().run(8).text is None
