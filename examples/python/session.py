#!/usr/bin/env python3
"""A debug session on the simulator from Python, through RovikIF's C functions.

Uses nothing but Python's standard library: ctypes loads librovikif.so, creates a system
from the simulator entity module with CreateSystemFromPath (a C text, so no C++ standard
library is shared with RovikIF), programs a breakpoint, runs the target until it stops,
reads its counters and releases the system. Each call is printed with its result and, when
there is one, its error text.

The simulator's own controls (running the target) are not RovikIF operations: they are
looked up in the module file RovikIF loaded for the system, which GetSystemModulePath names
(ROVIKIF_MODULE_OVERRIDE may have chosen another file than --module, and a bare name is
searched for); the loader maps that file once, so the controls act on the instance RovikIF
holds (include/rovikif/sim.h, docs/simulator.md).

    python3 examples/python/session.py [--library PATH] [--module PATH] [--system ID]

Exit status: 0 when the session ran to its end (the one refused request in it included), 1
when the library or the module cannot be loaded, the system cannot be created or the target
never stops.
"""

import argparse
import ctypes
import os
import sys

# From include/rovikif/sim.h.
ROVIKSIM_STATE_HALTED = 1
ROVIKSIM_STATE_RUNNING = 2
ROVIKSIM_JOB_BREAK = 1
ROVIKSIM_ACCESS_ANY = 3
ROVIKSIM_COUNTER_CYCLES = 0
ROVIKSIM_COUNTER_INSTRUCTIONS = 1
ROVIKSIM_ALL_UNITS = -1
RUN_STATES = {ROVIKSIM_STATE_HALTED: "halted", ROVIKSIM_STATE_RUNNING: "running"}


class RovikSimJob(ctypes.Structure):
    """struct RovikSimJob: what ProgramRovik's unit argument points to."""

    _fields_ = [
        ("job", ctypes.c_int),
        ("kind", ctypes.c_int),
        ("index", ctypes.c_int),
        ("address", ctypes.c_uint),
        ("count", ctypes.c_uint),
    ]


ERROR_TEXT = ctypes.POINTER(ctypes.c_char_p)  # char** errorText


def declare(function, result, *arguments):
    function.restype = result
    function.argtypes = list(arguments) + [ERROR_TEXT]
    return function


def load_rovikif(path):
    """The library, with the C functions this session calls declared."""
    lib = ctypes.CDLL(path)
    c_int, c_void_p = ctypes.c_int, ctypes.c_void_p
    declare(lib.CreateSystemFromPath, c_int, c_int, ctypes.c_char_p, c_void_p, c_void_p)
    declare(lib.ReleaseSystem, c_int, c_int)
    declare(lib.ProgramRovik, c_int, c_void_p, c_int, c_int, c_void_p)
    declare(lib.RovikPreRun, c_int, c_int)
    declare(lib.GetStopCpuJobNumber, c_int, c_int)
    declare(lib.ReadCounterValue, c_int, c_int, c_int, c_int, c_void_p)
    declare(lib.ConvertCounterValue, ctypes.c_longlong, c_int, c_int, c_void_p)
    declare(lib.ReleaseRovik, c_int, c_int, c_int, ctypes.c_bool)
    declare(lib.GetSystemModulePath, c_int, c_int, ctypes.c_char_p, c_int,
            ctypes.POINTER(c_int))
    return lib


# What chose a system's module file (rovikif.h, ROVIKIF_MODULE_OF_*).
ROVIKIF_MODULE_OF_OVERRIDE = 1
ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE = 2


def module_file(lib, system):
    """The file RovikIF loaded for the system (bytes) and what chose it, or None."""
    error_text = ctypes.c_char_p()
    length = lib.GetSystemModulePath(system, None, 0, None, ctypes.byref(error_text))
    if length <= 0:
        return None
    buffer = ctypes.create_string_buffer(length + 1)
    chosen_by = ctypes.c_int()
    if lib.GetSystemModulePath(system, buffer, len(buffer), ctypes.byref(chosen_by),
                               ctypes.byref(error_text)) != length:
        return None
    return buffer.value, chosen_by.value


def chooser(chosen_by, system):
    """The variable that chose the module, or None for the host's path."""
    if chosen_by == ROVIKIF_MODULE_OF_OVERRIDE:
        return "ROVIKIF_MODULE_OVERRIDE"
    if chosen_by == ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE:
        return "ROVIKIF_MODULE_OVERRIDE_" + ("M%d" % -system if system < 0 else str(system))
    return None


def load_controls(path):
    """The simulator's controls, from the module file RovikIF loaded (its exact path)."""
    module = ctypes.CDLL(path)
    declare(module.RovikSim_Run, ctypes.c_int, ctypes.c_int, ctypes.c_ulonglong)
    return module


def shown(path):
    """A path (bytes) as printed: what is not UTF-8 as \\xNN escapes."""
    return path.decode(errors="backslashreplace")


def quoted(text):
    """The text in double quotes, with its newlines, quotes and backslashes escaped."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def call(label, function, *arguments, extra=None):
    """Calls a function that takes the error text last, prints the call, its result, what
    extra(result) adds and the error text when there is one; answers result and text."""
    error_text = ctypes.c_char_p()  # null unless the call stores a text
    result = function(*arguments, ctypes.byref(error_text))
    line = "  result %d" % result
    if extra is not None:
        line += ", " + extra(result)
    if error_text.value is not None:
        line += ", error " + quoted(error_text.value.decode(errors="replace"))
    print("> " + label)
    print(line, flush=True)
    return result, error_text.value


def repository_path(*parts):
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "..", *parts)


def run_session(lib, controls, system):
    # A breakpoint: the target stops before the instruction at 0x1040 runs.
    job = RovikSimJob(job=7, kind=ROVIKSIM_JOB_BREAK, index=0, address=0x1040, count=0)
    unit = ctypes.c_int(-1)
    call("ProgramRovik job=7 kind=break comparator=0 address=0x1040", lib.ProgramRovik,
         ctypes.byref(job), system, ROVIKSIM_ACCESS_ANY, ctypes.byref(unit),
         extra=lambda _: "unit %d" % unit.value)
    # The comparator is taken now: the module refuses, with its error text.
    call("ProgramRovik job=7 kind=break comparator=0 address=0x1040 (again)", lib.ProgramRovik,
         ctypes.byref(job), system, ROVIKSIM_ACCESS_ANY, None)
    call("RovikPreRun", lib.RovikPreRun, system)

    # Run in slices of 8 cycles until the breakpoint halts the target.
    for _ in range(100):
        state, _ = call("RovikSim_Run cycles=8", controls.RovikSim_Run, system, 8,
                        extra=lambda state: RUN_STATES.get(state, "?"))
        if state == ROVIKSIM_STATE_HALTED:
            break
    else:
        print("session.py: the target never stopped", file=sys.stderr)
        return False

    call("GetStopCpuJobNumber", lib.GetStopCpuJobNumber, system)
    cycles = ctypes.c_ulonglong()
    call("ReadCounterValue counter=cycles", lib.ReadCounterValue, system,
         ROVIKSIM_COUNTER_CYCLES, 0, ctypes.byref(cycles),
         extra=lambda _: "value %d" % cycles.value)
    instructions = ctypes.c_ulonglong()
    call("ReadCounterValue counter=instructions", lib.ReadCounterValue, system,
         ROVIKSIM_COUNTER_INSTRUCTIONS, 0, ctypes.byref(instructions),
         extra=lambda _: "value %d" % instructions.value)
    call("ConvertCounterValue counter=cycles (nanoseconds)", lib.ConvertCounterValue, system,
         ROVIKSIM_COUNTER_CYCLES, ctypes.byref(cycles))
    call("ReleaseRovik unit=all", lib.ReleaseRovik, system, ROVIKSIM_ALL_UNITS, False)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    # Paths are taken as the bytes given (os.fsencode undoes the decoding of the command
    # line), so that any file name works, UTF-8 or not.
    parser.add_argument("--library", type=os.fsencode,
                        default=repository_path("build", "linux", "lib", "librovikif.so"),
                        help="RovikIF's Linux library (default: the linux build of this tree)")
    parser.add_argument("--module", type=os.fsencode,
                        default=repository_path("build", "linux", "bin", "rovik_sim.so"),
                        help="the simulator entity module (x.dll is loaded as x.so)")
    parser.add_argument("--system", type=int, default=1, help="the system id (default 1)")
    options = parser.parse_args()
    library = os.path.normpath(os.path.abspath(options.library))
    module = os.path.normpath(os.path.abspath(options.module))
    system = options.system

    try:
        lib = load_rovikif(library)
    except (OSError, AttributeError, UnicodeDecodeError) as error:
        # ctypes reads the loader's message, which holds the path, as UTF-8: for a path
        # that is not, it raises UnicodeDecodeError or an OSError without a message.
        print("session.py: cannot load RovikIF %s: %s"
              % (shown(library), str(error) or "failed"), file=sys.stderr)
        return 1
    print("library " + shown(library))

    result, error_text = call("CreateSystemFromPath (system %d)" % system,
                              lib.CreateSystemFromPath, system, module, None, None)
    if result == 1 or error_text is not None:
        print("session.py: system %d cannot be created from %s" % (system, shown(module)),
              file=sys.stderr)
        return 1
    # The module line names the file loaded, and the variable that chose it in place of ours.
    loaded = module_file(lib, system)
    if loaded is None:
        print("session.py: RovikIF names no module file for system %d" % system,
              file=sys.stderr)
        completed = False
    else:
        path, chosen_by = loaded
        variable = chooser(chosen_by, system)
        print("module " + shown(path) +
              ("" if variable is None else
               ", chosen by %s in place of %s" % (variable, shown(module))))
        try:
            controls = load_controls(path)
            completed = run_session(lib, controls, system)
        except (OSError, AttributeError, UnicodeDecodeError) as error:
            print("session.py: the module has no simulator controls in %s: %s"
                  % (shown(path), str(error) or "not loaded"), file=sys.stderr)
            completed = False
    call("ReleaseSystem", lib.ReleaseSystem, system)
    if not completed:
        return 1

    # The system is gone: RovikIF answers for it, with its own message where it has one.
    cycles = ctypes.c_ulonglong()
    call("GetStopCpuJobNumber (released)", lib.GetStopCpuJobNumber, system)
    call("ReadCounterValue counter=cycles (released)", lib.ReadCounterValue, system,
         ROVIKSIM_COUNTER_CYCLES, 0, ctypes.byref(cycles))
    return 0


if __name__ == "__main__":
    sys.exit(main())
