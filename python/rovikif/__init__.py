"""RovikIF from Python: the library loaded with ctypes, its systems, a method per operation of
its C interface, the simulator's controls (rovikif.sim) and the call trace (rovikif.trace).

    import rovikif
    lib = rovikif.load()
    with lib.system(1, "/usr/lib/x86_64-linux-gnu/rovik/rovik_sim.dll") as system:
        print(system.get_current_state(rovikif.sim.SELECT_PC))

Every operation answers an ``Answer``: its ``result`` and its error ``text`` (None when it
handed back none, RovikIF's ``MESSAGE_TEXT`` for a system without a module).
"""

from __future__ import annotations

from . import sim, trace
from ._calls import MESSAGE_TEXT, Answer, PointerArgument, Text
from ._errors import (ControlsError, CreationError, LibraryError, OperationError, ReleaseError,
                      RovikIFError, TraceError)
from ._library import (LIBRARY_NAMES, MODULE_NONE, MODULE_OF_HOST, MODULE_OF_OVERRIDE,
                       MODULE_OF_SYSTEM_OVERRIDE, CallEntry, Candidate, Library, ModuleFile,
                       System, library_candidate, load)
from ._operations import ROWS
from ._table import NotLoadedAnswer, Parameter, Row
from ._version import VERSION

__version__ = VERSION

__all__ = [
    "MESSAGE_TEXT", "Answer", "PointerArgument", "Text", "ControlsError", "CreationError",
    "LibraryError", "OperationError", "ReleaseError", "RovikIFError", "TraceError",
    "LIBRARY_NAMES", "MODULE_NONE", "MODULE_OF_HOST", "MODULE_OF_OVERRIDE",
    "MODULE_OF_SYSTEM_OVERRIDE", "CallEntry", "Candidate", "Library", "ModuleFile", "System",
    "library_candidate", "load", "ROWS", "NotLoadedAnswer", "Parameter", "Row", "sim", "trace",
]
