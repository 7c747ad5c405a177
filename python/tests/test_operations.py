"""The package's calls over the real library: the simulator's answers, the arguments checked
before a call, the systems' lifecycle, and the test entity's variants (creations that fail,
missing entry points, a release that fails)."""

from __future__ import annotations

import ctypes
import inspect
from typing import Any, Callable

import pytest

import rovikif
from rovikif import sim

from conftest import SIMULATOR, entity


def default_argument(type_name: str) -> Any:
    """An argument of the list's type that every module takes: 0, false, or room to write."""
    if type_name == "bool":
        return False
    if type_name.endswith("*"):
        return ctypes.create_string_buffer(64)
    return 0


def call_every_forwarded(target: Any, bound: bool) -> dict[str, rovikif.Answer]:
    """Each forwarded operation called once, with default arguments."""
    answers = {}
    for row in rovikif.ROWS:
        if not row.forwarded:
            continue
        method = getattr(target, _python_name(row.export))
        arguments = [default_argument(p.type) for p in row.parameters
                     if not (bound and p.name == "systemId")]
        if not bound:
            arguments = [target_id if p.name == "systemId" else a
                         for p, a in zip(row.parameters, arguments)]
        answers[row.export] = method(*arguments)
    return answers


target_id = 0


def _python_name(export: str) -> str:
    return _snake(export)


def _snake(name: str) -> str:
    out = ""
    for i, c in enumerate(name):
        if c.isupper() and i > 0 and (name[i - 1].islower() or
                                       (name[i - 1].isupper() and i + 1 < len(name)
                                        and name[i + 1].islower())):
            out += "_"
        out += c.lower()
    return out


# ---- the simulator -----------------------------------------------------------------------

def test_a_session_on_the_simulator(simulator: rovikif.System) -> None:
    job = sim.Job.breakpoint(7, 0x1040, comparator=0)
    unit = ctypes.c_int(-1)
    assert simulator.program_rovik(job, sim.ACCESS_ANY, unit) == (0, None)
    assert unit.value == 0
    assert simulator.program_rovik(job, sim.ACCESS_ANY, None) == (
        sim.E_IN_USE, "simulator: the comparator holds a job already")
    assert simulator.rovik_pre_run() == (0, None)
    assert simulator.controls().run_until_halted(8, 100) == (sim.STATE_HALTED, None)
    assert simulator.get_stop_cpu_job_number() == (7, None)
    cycles = ctypes.c_ulonglong()
    assert simulator.read_counter_value(sim.COUNTER_CYCLES, 0, cycles) == (0, None)
    assert cycles.value == 20
    assert simulator.convert_counter_value(sim.COUNTER_CYCLES, cycles) == (200, None)
    assert simulator.has_precise_bp(False) == (True, None)
    assert simulator.has_precise_bp(True) == (False, None)
    assert simulator.can_access_while_running().result is True
    assert simulator.release_rovik(sim.ALL_UNITS, False) == (0, None)


def test_the_library_methods_take_the_system_id_where_the_list_has_it(
        lib: rovikif.Library, simulator: rovikif.System) -> None:
    job = sim.Job.breakpoint(3, 0x1010, comparator=1)
    # ProgramRovik takes the system id second.
    assert lib.program_rovik(job, simulator.system_id, sim.ACCESS_ANY, None) == (0, None)
    assert lib.get_current_state(simulator.system_id, sim.SELECT_PROGRAMMED) == (0b10, None)


POINTER_FORMS: list[tuple[str, Callable[[], tuple[Any, Callable[[], int]]]]] = []


def _form(name: str) -> Callable[[Callable[[], tuple[Any, Callable[[], int]]]], None]:
    def add(make: Callable[[], tuple[Any, Callable[[], int]]]) -> None:
        POINTER_FORMS.append((name, make))
    return add


@_form("a ctypes number")
def _number() -> tuple[Any, Callable[[], int]]:
    value = ctypes.c_ulonglong()
    return value, lambda: value.value


@_form("byref")
def _byref() -> tuple[Any, Callable[[], int]]:
    value = ctypes.c_ulonglong()
    return ctypes.byref(value), lambda: value.value


@_form("a pointer")
def _pointer() -> tuple[Any, Callable[[], int]]:
    value = ctypes.c_ulonglong()
    return ctypes.pointer(value), lambda: value.value


@_form("an array")
def _array() -> tuple[Any, Callable[[], int]]:
    value = (ctypes.c_ulonglong * 1)()
    return value, lambda: value[0]


@_form("a bytearray")
def _bytearray() -> tuple[Any, Callable[[], int]]:
    buffer = bytearray(8)
    return buffer, lambda: int.from_bytes(buffer, "little")


@_form("a memoryview")
def _memoryview() -> tuple[Any, Callable[[], int]]:
    buffer = bytearray(8)
    return memoryview(buffer), lambda: int.from_bytes(buffer, "little")


@_form("an address")
def _address() -> tuple[Any, Callable[[], int]]:
    value = ctypes.c_ulonglong()
    return ctypes.addressof(value), lambda: value.value  # the lambda keeps the number


@pytest.mark.parametrize("form, make", POINTER_FORMS, ids=[name for name, _ in POINTER_FORMS])
def test_a_pointer_argument_takes_each_form(simulator: rovikif.System, form: str,
                                            make: Callable[[], tuple[Any, Callable[[], int]]]) -> None:
    controls = simulator.controls()
    assert controls.run(10).result == sim.STATE_RUNNING
    assert controls.halt().result == sim.STATE_HALTED
    argument, read = make()
    assert simulator.read_counter_value(sim.COUNTER_CYCLES, 0, argument) == (0, None)
    assert read() == 10


@pytest.mark.parametrize("method, arguments, error, message", [
    ("get_current_state", (2 ** 31,), OverflowError, r"selector: 2147483648 is out of range"),
    ("get_current_state", (-2 ** 31 - 1,), OverflowError, r"selector: -2147483649 is out"),
    ("get_current_state", ("0",), TypeError, r"selector: an int is needed, not str"),
    ("get_current_state", (True,), TypeError, r"selector: an int is needed, not bool"),
    ("get_current_state", (1.0,), TypeError, r"selector: an int is needed, not float"),
    ("has_precise_bp", (1,), TypeError, r"data: a bool is needed, not int"),
    ("read_counter_value", (0, 0, b"12345678"), TypeError, r"value: bytes is read-only"),
    ("read_counter_value", (0, 0, memoryview(b"12345678")), TypeError, r"value: the buffer is read-only"),
    ("read_counter_value", (0, 0, -1), OverflowError, r"value: the address -1 is out of range"),
    ("read_counter_value", (0, 0, 2 ** 64), OverflowError, r"value: the address"),
    ("read_counter_value", (0, 0, 1.5), TypeError, r"value: a pointer is needed"),
    ("read_counter_value", (0, 0, True), TypeError, r"value: a pointer is needed, not bool"),
    ("program_rovik", (object(), 0, None), TypeError, r"job: a pointer is needed"),
])
def test_arguments_are_checked_before_the_call(lib: rovikif.Library, simulator: rovikif.System,
                                               method: str, arguments: tuple[Any, ...],
                                               error: type[Exception], message: str) -> None:
    made = len(lib.history)
    last = lib.history[-1]
    with pytest.raises(error, match=message):
        getattr(simulator, method)(*arguments)
    assert len(lib.history) == made and lib.history[-1] is last  # nothing reached RovikIF


def test_a_text_argument_takes_str_bytes_and_paths(lib: rovikif.Library, system_id: int) -> None:
    import pathlib
    for module in (SIMULATOR, SIMULATOR.encode(), pathlib.Path(SIMULATOR)):
        with lib.system(system_id, module) as system:
            assert system.module_file() is not None
    with pytest.raises(TypeError, match="modulePath: a str, bytes or a path is needed, not int"):
        lib.create_system(system_id, 5)


# ---- the lifecycle -----------------------------------------------------------------------

def test_a_system_is_released_at_the_end_of_its_block_also_on_an_exception(
        lib: rovikif.Library, system_id: int) -> None:
    with pytest.raises(KeyError):
        with lib.system(system_id, SIMULATOR) as system:
            assert lib.module_file(system_id) is not None
            raise KeyError("the test's own")
    assert system.released and system.release_answer == (system_id, None)
    assert lib.module_file(system_id) is None


def test_release_may_be_called_early_once(lib: rovikif.Library, system_id: int) -> None:
    with lib.system(system_id, SIMULATOR) as system:
        assert system.release() == (system_id, None)
        with pytest.raises(rovikif.ReleaseError, match="released already"):
            system.release()
    # Calls on the released system answer as a system without a module.
    answer = system.read_counter_value(0, 0, ctypes.c_ulonglong())
    assert answer.result == 0 and answer.is_message


@pytest.mark.parametrize("module, result, text", [
    ("missing", 1, rovikif.MESSAGE_TEXT),
    ("entity_no_create", 1, rovikif.MESSAGE_TEXT + "\nGetProcAddress() failed for CreateSystem."),
    ("entity_create_throws", 1, rovikif.MESSAGE_TEXT),
    # The module's own text: RovikIF hands back its message instead.
    ("entity_create_text", 0, rovikif.MESSAGE_TEXT),
    # 1 without a text: RovikIF holds the system, which the package releases again.
    ("entity_create_answers_one", 1, None),
])
def test_a_creation_that_fails_raises_with_the_text(lib: rovikif.Library, system_id: int,
                                                     module: str, result: int,
                                                     text: Any) -> None:
    with pytest.raises(rovikif.CreationError) as raised:
        lib.system(system_id, entity(module))
    assert (raised.value.result, raised.value.text) == (result, text)
    assert raised.value.system_id == system_id and module in str(raised.value)
    assert lib.module_file(system_id) is None


def test_a_release_that_fails_raises_at_the_end_of_the_block(lib: rovikif.Library,
                                                             system_id: int) -> None:
    with pytest.raises(rovikif.ReleaseError) as raised:
        with lib.system(system_id, entity("entity_release_fails")):
            pass
    assert (raised.value.result, raised.value.text) == (-4, "test entity: the preset failure")


def test_a_release_text_that_is_no_utf8_is_decoded_with_its_bytes_escaped(
        lib: rovikif.Library, system_id: int) -> None:
    system = lib.system(system_id, entity("entity_release_fails_awkward_text"))
    assert system.release() == (-4, 'test entity: "quoted" back\\slash\ttab\nline caf\u00e9 '
                                    '\\xff\\xfe end')


# ---- answers without a module, and without the entry points ------------------------------

def test_a_system_without_a_module_answers_as_the_list_says(lib: rovikif.Library) -> None:
    global target_id
    # A creation that fails writes RovikIF's message text, which every answer below hands out.
    assert lib.create_system(999, entity("missing")) == (1, rovikif.MESSAGE_TEXT)
    target_id = 999
    answers = call_every_forwarded(lib, bound=False)
    rows = {row.export: row for row in rovikif.ROWS if row.forwarded}
    assert set(answers) == set(rows)
    for export, answer in answers.items():
        not_loaded = rows[export].not_loaded
        assert not_loaded is not None
        expected_text = rovikif.MESSAGE_TEXT if not_loaded.hands_out_text else None
        assert answer == (not_loaded.result, expected_text), export


def test_a_module_without_the_entry_points_answers_zero_without_a_text(
        lib: rovikif.Library, system_id: int) -> None:
    with lib.system(system_id, entity("entity_lifecycle_only")) as system:
        answers = call_every_forwarded(system, bound=True)
    for export, answer in answers.items():
        assert answer == (0, None) and answer.result is not True, export


def test_answer_checked_raises_with_the_text(simulator: rovikif.System) -> None:
    answer = simulator.get_current_state(99)
    assert answer.result == sim.E_RANGE and answer.text is not None
    with pytest.raises(rovikif.OperationError, match="GetCurrentState answered -2: simulator: "):
        answer.checked("GetCurrentState")
    assert simulator.get_current_state(sim.SELECT_RUN_STATE).checked() == sim.STATE_HALTED
