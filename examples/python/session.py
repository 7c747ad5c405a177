#!/usr/bin/env python3
"""A debug session on the simulator from Python, through the rovikif package.

Loads RovikIF, creates a system from the simulator entity module (CreateSystemFromPath: a C
text, so no C++ standard library is shared with RovikIF), programs a breakpoint, runs the
target until it stops, reads its counters and releases the system. Each call is printed
with its result and, when there is one, its error text.

The simulator's own controls (running the target) are not RovikIF operations: rovikif.sim
looks them up in the module file RovikIF loaded for the system, which GetSystemModulePath
names (ROVIKIF_MODULE_OVERRIDE may have chosen another file than --module, and a bare name is
searched for); the loader maps that file once, so the controls act on the instance RovikIF
holds (include/rovikif/sim.h, docs/simulator.md).

    python3 examples/python/session.py [--library PATH] [--module PATH] [--system ID]

with the package installed (pip install ./python, or Debian's python3-rovikif), or with
PYTHONPATH=build/linux/python, where the build lays it out.

Exit status: 0 when the session ran to its end (the one refused request in it included), 1
when the library or the module cannot be loaded, the system cannot be created or the target
never stops.
"""

import argparse
import ctypes
import os
import sys

import rovikif
from rovikif import sim


def shown(path):
    """A path (bytes) as printed: what is not UTF-8 as \\xNN escapes."""
    return path.decode(errors="backslashreplace")


def quoted(text):
    """The text in double quotes, with its newlines, quotes and backslashes escaped."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def show(label, answer, extra=None):
    """Prints the call, its result, what extra(result) adds and the error text when there is
    one; answers the answer."""
    line = "  result %d" % answer.result
    if extra is not None:
        line += ", " + extra(answer.result)
    if answer.text is not None:
        line += ", error " + quoted(answer.text)
    print("> " + label)
    print(line, flush=True)
    return answer


def repository_path(*parts):
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, "..", "..", *parts)


def run_session(system, controls):
    # A breakpoint: the target stops before the instruction at 0x1040 runs.
    job = sim.Job.breakpoint(7, 0x1040, comparator=0)
    unit = ctypes.c_int(-1)
    show("ProgramRovik job=7 kind=break comparator=0 address=0x1040",
         system.program_rovik(job, sim.ACCESS_ANY, unit), lambda _: "unit %d" % unit.value)
    # The comparator is taken now: the module refuses, with its error text.
    show("ProgramRovik job=7 kind=break comparator=0 address=0x1040 (again)",
         system.program_rovik(job, sim.ACCESS_ANY, None))
    show("RovikPreRun", system.rovik_pre_run())

    # Run in slices of 8 cycles until the breakpoint halts the target.
    for _ in range(100):
        state = show("RovikSim_Run cycles=8", controls.run(8),
                     lambda state: sim.RUN_STATES.get(state, "?"))
        if state.result == sim.STATE_HALTED:
            break
    else:
        print("session.py: the target never stopped", file=sys.stderr)
        return False

    show("GetStopCpuJobNumber", system.get_stop_cpu_job_number())
    cycles = ctypes.c_ulonglong()
    show("ReadCounterValue counter=cycles",
         system.read_counter_value(sim.COUNTER_CYCLES, 0, cycles),
         lambda _: "value %d" % cycles.value)
    instructions = ctypes.c_ulonglong()
    show("ReadCounterValue counter=instructions",
         system.read_counter_value(sim.COUNTER_INSTRUCTIONS, 0, instructions),
         lambda _: "value %d" % instructions.value)
    show("ConvertCounterValue counter=cycles (nanoseconds)",
         system.convert_counter_value(sim.COUNTER_CYCLES, cycles))
    show("ReleaseRovik unit=all", system.release_rovik(sim.ALL_UNITS, False))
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
    system_id = options.system

    try:
        lib = rovikif.load(library)
    except rovikif.LibraryError as error:
        print("session.py: %s" % error, file=sys.stderr)
        return 1
    print("library " + shown(library))

    creation = show("CreateSystemFromPath (system %d)" % system_id,
                    lib.create_system(system_id, module))
    if creation.result == 1 or creation.text is not None:
        print("session.py: system %d cannot be created from %s" % (system_id, shown(module)),
              file=sys.stderr)
        return 1
    system = rovikif.System(lib, system_id, module, creation)
    # The module line names the file loaded, and the variable that chose it in place of ours.
    loaded = system.module_file()
    if loaded is None:
        print("session.py: RovikIF names no module file for system %d" % system_id,
              file=sys.stderr)
        completed = False
    else:
        print("module " + shown(loaded.raw) +
              ("" if loaded.variable is None else
               ", chosen by %s in place of %s" % (loaded.variable, shown(module))))
        try:
            completed = run_session(system, system.controls())
        except rovikif.ControlsError as error:
            print("session.py: %s" % error, file=sys.stderr)
            completed = False
    show("ReleaseSystem", system.release())
    if not completed:
        return 1

    # The system is gone: RovikIF answers for it, with its own message where it has one.
    cycles = ctypes.c_ulonglong()
    show("GetStopCpuJobNumber (released)", system.get_stop_cpu_job_number())
    show("ReadCounterValue counter=cycles (released)",
         system.read_counter_value(sim.COUNTER_CYCLES, 0, cycles))
    return 0


if __name__ == "__main__":
    sys.exit(main())
