"""The simulator entity module's own terms (include/rovikif/sim.h): its numbering, state
codes and results, its job structure, and the controls it exports beside its entry points,
which run the simulated target.

The controls are looked up in the module file RovikIF loaded for a system (``System.controls``),
which an override may have chosen in place of the host's path; loading that file again gives
the instance RovikIF holds.
"""

from __future__ import annotations

import ctypes
import os
from typing import TYPE_CHECKING, Any, NamedTuple, Optional, Union

from ._calls import Answer, decoded
from ._errors import ControlsError

if TYPE_CHECKING:
    from ._library import System

# ---- the simulated debug unit ------------------------------------------------------------
COMPARATORS = 4
FIRST_DATA_COMPARATOR = 2
DATA_SKID = 2

COUNTER_CYCLES = 0
COUNTER_INSTRUCTIONS = 1
COUNTER_ACCESSES = 2
COUNTERS = 3

TIMER_RUN = 0
TIMER_SYSTEM = 1
TIMERS = 2
TIMER_PRESCALE = 8

COUNTER_REGISTER_BASE = 0x40
TIMER_REGISTER_BASE = 0x50

EMU_PINS = 2

CLOCK_HZ = 100000000

RESET_ADDRESS = 0x1000
LOOP_INSTRUCTIONS = 64

# ---- results and state codes -------------------------------------------------------------
OK = 0
E_NO_SYSTEM = -1
E_RANGE = -2
E_NULL = -3
E_IN_USE = -4
E_NOT_IN_USE = -5
E_RUNNING = -6
E_BAD_JOB = -7
E_NO_MEMORY = -8

STATE_HALTED = 1
STATE_RUNNING = 2

UNITS = COMPARATORS + COUNTERS

SELECT_RUN_STATE = 0
SELECT_PC = 1
SELECT_PROGRAMMED = 2
SELECT_ENABLED = 3
SELECT_PINS = 4
SELECT_MAP_UPDATES = 5
SELECT_HITS = 0x10

# ---- jobs --------------------------------------------------------------------------------
JOB_BREAK = 1
JOB_WATCH = 2
JOB_COUNT = 3

ACCESS_READ = 1
ACCESS_WRITE = 2
ACCESS_ANY = 3

ANY_COMPARATOR = -1
ALL_UNITS = -1

#: The names of the run states, as rovik prints them.
RUN_STATES = {STATE_HALTED: "halted", STATE_RUNNING: "running"}


def counter_unit(counter: int) -> int:
    """The unit that holds counter ``counter``'s job."""
    return COMPARATORS + counter


def select_hits(unit: int) -> int:
    """GetCurrentState's selector of unit ``unit``'s match count."""
    return SELECT_HITS + unit


class Job(ctypes.Structure):
    """struct RovikSimJob: what ProgramRovik and its detect and test modes take as ``job``
    (the unit argument of the entry point), and what CreateMacro fills."""

    _fields_ = [
        ("job", ctypes.c_int),
        ("kind", ctypes.c_int),
        ("index", ctypes.c_int),
        ("address", ctypes.c_uint),
        ("count", ctypes.c_uint),
    ]

    job: int
    kind: int
    index: int
    address: int
    count: int

    @classmethod
    def breakpoint(cls, job: int, address: int, comparator: int = ANY_COMPARATOR) -> "Job":
        """A break at the instruction at ``address`` (comparator 0 or 1)."""
        return cls(job=job, kind=JOB_BREAK, index=comparator, address=address, count=0)

    @classmethod
    def watch(cls, job: int, address: int, comparator: int = ANY_COMPARATOR) -> "Job":
        """A watch of the data accesses to ``address`` (comparator 2 or 3)."""
        return cls(job=job, kind=JOB_WATCH, index=comparator, address=address, count=0)

    @classmethod
    def counting(cls, job: int, counter: int, count: int) -> "Job":
        """A match each time counter ``counter`` has counted ``count`` more."""
        return cls(job=job, kind=JOB_COUNT, index=counter, address=0, count=count)


class ClockAnswer(NamedTuple):
    """RovikSim_Clock's answer: its result, its error text and the cycles run."""

    result: int
    text: Optional[str]
    cycles: int


_ERROR_TEXT = ctypes.POINTER(ctypes.c_char_p)
_CONTROLS: dict[str, list[Any]] = {
    "RovikSim_Run": [ctypes.c_int, ctypes.c_ulonglong],
    "RovikSim_Halt": [ctypes.c_int],
    "RovikSim_Access": [ctypes.c_int, ctypes.c_uint, ctypes.c_int, ctypes.c_uint],
    "RovikSim_Clock": [ctypes.c_int, ctypes.POINTER(ctypes.c_ulonglong)],
}


def _close(handle: int) -> None:
    import _ctypes
    if os.name == "nt":
        _ctypes.FreeLibrary(handle)  # type: ignore[attr-defined]
    else:
        _ctypes.dlclose(handle)  # type: ignore[attr-defined]


def _unsigned(name: str, value: int, bits: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("%s: an int is needed, not %s" % (name, type(value).__name__))
    if not 0 <= value < (1 << bits):
        raise OverflowError("%s: %d is out of range (0 to %d)" % (name, value, (1 << bits) - 1))
    return value


class Controls:
    """The simulator's controls for one system. The module file stays loaded by this object
    until ``close`` (which the system's release calls), so that it never outlives it."""

    def __init__(self, path: Union[str, bytes], system_id: int) -> None:
        try:
            # The loader takes a bytes name on POSIX: the file as RovikIF named it.
            module = ctypes.CDLL(path)  # type: ignore[arg-type]
        except (OSError, UnicodeDecodeError) as error:
            raise ControlsError("cannot load the module file %r: %s"
                                % (path, str(error) or "failed")) from error
        self._handle: Optional[int] = int(module._handle)
        self._functions: dict[str, Any] = {}
        try:
            for name, arguments in _CONTROLS.items():
                function = getattr(module, name)
                function.restype = ctypes.c_int
                function.argtypes = arguments + [_ERROR_TEXT]
                self._functions[name] = function
        except AttributeError as error:
            self.close()
            raise ControlsError("the module file %r has no simulator controls: %s"
                                % (path, error)) from error
        self.path = path
        self.system_id = system_id

    @classmethod
    def of(cls, system: "System") -> "Controls":
        """The controls in the file RovikIF loaded for the system."""
        loaded = system.module_file()
        if loaded is None:
            raise ControlsError("RovikIF names no module file for system %d" % system.system_id)
        path: Union[str, bytes] = loaded.path if os.name == "nt" else loaded.raw
        return cls(path, system.system_id)

    @property
    def closed(self) -> bool:
        return self._handle is None

    def close(self) -> None:
        """Gives the module file back: the controls cannot be called afterwards."""
        if self._handle is not None:
            self._functions.clear()
            handle, self._handle = self._handle, None
            _close(handle)

    def _call(self, name: str, *arguments: object) -> Answer:
        function = self._functions.get(name)
        if function is None:
            raise ControlsError("the controls of system %d are closed: its system is released"
                                % self.system_id)
        text = ctypes.c_char_p()
        result = function(self.system_id, *arguments, ctypes.byref(text))
        return Answer(result, decoded(text.value))

    def run(self, cycles: int) -> Answer:
        """RovikSim_Run: runs the target for at most ``cycles`` cycles or until a job halts
        it; answers the run state (STATE_HALTED, STATE_RUNNING)."""
        return self._call("RovikSim_Run", _unsigned("cycles", cycles, 64))

    def halt(self) -> Answer:
        """RovikSim_Halt: halts a running target; answers STATE_HALTED."""
        return self._call("RovikSim_Halt")

    def access(self, address: int, access: int, after_cycles: int = 0) -> Answer:
        """RovikSim_Access: the target accesses ``address`` (ACCESS_READ or ACCESS_WRITE) in
        the cycle after the next ``after_cycles`` cycles it runs."""
        if isinstance(access, bool) or not isinstance(access, int):
            raise TypeError("access: an int is needed")
        if not -(1 << 31) <= access < (1 << 31):
            raise OverflowError("access: %d is out of range" % access)
        return self._call("RovikSim_Access", _unsigned("address", address, 32), access,
                          _unsigned("after_cycles", after_cycles, 32))

    def clock(self) -> ClockAnswer:
        """RovikSim_Clock: the cycles run since the system was created."""
        cycles = ctypes.c_ulonglong()
        answer = self._call("RovikSim_Clock", ctypes.byref(cycles))
        return ClockAnswer(answer.result, answer.text, cycles.value)

    def run_until_halted(self, slice_cycles: int, slices: int) -> Optional[Answer]:
        """Runs the target in slices of ``slice_cycles`` until a job halts it: the answer of
        the run that halted it, or None when it still runs after ``slices`` of them."""
        for _ in range(slices):
            answer = self.run(slice_cycles)
            if answer.result == STATE_HALTED or answer.text is not None:
                return answer
        return None
