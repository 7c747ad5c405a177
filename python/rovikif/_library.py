"""Loading RovikIF, its systems, and the calls of its C functions."""

from __future__ import annotations

import collections
import ctypes
import ntpath
import os
import posixpath
import threading
from types import TracebackType
from typing import (TYPE_CHECKING, Any, Callable, Deque, Mapping, NamedTuple, Optional,
                    Sequence, Union)

from ._calls import Answer, Text, c_type, decoded
from ._errors import CreationError, LibraryError, ReleaseError, TraceError
from ._operations import ROWS, LibraryOperations, SystemOperations

if TYPE_CHECKING:
    from .sim import Controls
    from .trace import CallTrace

#: The library's file name, as the system's loader is asked for it when nothing else names one.
LIBRARY_NAMES = {"posix": "librovikif.so.1", "nt": "RovikIF.dll"}

#: What chose a system's module file (rovikif.h, ROVIKIF_MODULE_OF_*).
MODULE_NONE = -1
MODULE_OF_HOST = 0
MODULE_OF_OVERRIDE = 1
MODULE_OF_SYSTEM_OVERRIDE = 2

#: How many calls a library keeps in ``history``.
HISTORY_LENGTH = 200


class Candidate(NamedTuple):
    """The library file to load, and what named it: "argument", "ROVIKIF_LIBRARY",
    "package" (the copy installed beside the package) or "loader" (the system's loader finds
    the name)."""

    name: Union[str, bytes]
    source: str


def library_candidate(path: Optional[Text], environ: Mapping[str, str], package_dir: str,
                      platform: str, exists: Callable[[str], bool]) -> Candidate:
    """Which file ``load`` loads, by its order: the path given, then ROVIKIF_LIBRARY, then the
    package's own copy where one is installed beside it, then the library's name for the
    system's loader. ``platform`` is ``os.name``; on Windows every name is a str (the loader
    takes wide names), elsewhere a bytes path given stays bytes."""
    if platform not in LIBRARY_NAMES:
        raise LibraryError("RovikIF has no library for the platform %r" % platform)
    if path is not None:
        given: Union[str, bytes] = os.fspath(path)
        if platform == "nt" and isinstance(given, bytes):
            given = os.fsdecode(given)
        return Candidate(given, "argument")
    variable = environ.get("ROVIKIF_LIBRARY", "")
    if variable:
        return Candidate(variable, "ROVIKIF_LIBRARY")
    join = ntpath.join if platform == "nt" else posixpath.join
    own = join(package_dir, LIBRARY_NAMES[platform])
    if exists(own):
        return Candidate(own, "package")
    return Candidate(LIBRARY_NAMES[platform], "loader")


def shown(name: Union[str, bytes]) -> str:
    """A file name as printed: bytes that are not UTF-8 as \\xNN."""
    if isinstance(name, bytes):
        return name.decode("utf-8", errors="backslashreplace")
    return name.encode("utf-8", errors="surrogateescape").decode("utf-8",
                                                                  errors="backslashreplace")


class _Instance:
    """What this process knows of one loaded instance of the library: RovikIF reads
    ROVIKIF_TRACE_CALLS once, at the instance's first call."""

    def __init__(self) -> None:
        self.traced: Optional[bool] = None  # settled at the first call

    def first_call(self) -> None:
        if self.traced is None:
            self.traced = os.environ.get("ROVIKIF_TRACE_CALLS") == "1"


_instances: dict[int, _Instance] = {}
_instances_lock = threading.Lock()


class CallEntry(NamedTuple):
    """A call the package made: the export, its arguments as given, and its answer."""

    export: str
    arguments: tuple[object, ...]
    answer: Answer

    def __str__(self) -> str:
        text = "" if self.answer.text is None else ", text %r" % self.answer.text
        return "%s%r = %r%s" % (self.export, self.arguments, self.answer.result, text)


class ModuleFile(NamedTuple):
    """The file RovikIF loaded for a system (GetSystemModulePath): as the loader names it
    (``raw``, bytes; on Windows in the ANSI code page), as a str, what chose it
    (MODULE_OF_*), and the variable that chose it in place of the host's path, if one did."""

    raw: bytes
    path: str
    chosen_by: int
    variable: Optional[str]


class _Declared(NamedTuple):
    function: Any
    names: tuple[str, ...]
    checks: tuple[Callable[[str, object], object], ...]


def _declare(cdll: Any) -> dict[str, _Declared]:
    declared: dict[str, _Declared] = {}
    for row in ROWS:
        if not row.export or row.kind == "fallback entry point":
            continue
        types = [c_type(parameter.type) for parameter in row.parameters]
        result = c_type(row.result)
        if result is None or any(known is None for known in types):
            continue  # CreateSystem takes a C++ string: not for Python
        function = getattr(cdll, row.export)
        function.restype = result.ctype
        function.argtypes = [known.ctype for known in types if known is not None] + [
            ctypes.POINTER(ctypes.c_char_p)]
        declared[row.export] = _Declared(
            function, tuple(parameter.name for parameter in row.parameters),
            tuple(known.check for known in types if known is not None))
    return declared


class Library(LibraryOperations):
    """RovikIF, loaded: a method per forwarded operation (the system id where the list has
    it), the lifecycle, and the systems made with ``system``."""

    __slots__ = ("name", "source", "_cdll", "_declared", "_instance", "history", "__weakref__")

    def __init__(self, cdll: Any, candidate: Candidate, instance: _Instance) -> None:
        self.name = candidate.name
        self.source = candidate.source
        self._cdll = cdll
        self._declared = _declare(cdll)
        self._instance = instance
        #: The last calls made through this object, oldest first.
        self.history: Deque[CallEntry] = collections.deque(maxlen=HISTORY_LENGTH)

    def __repr__(self) -> str:
        return "<rovikif.Library %s (%s)>" % (shown(self.name), self.source)

    @property
    def handle(self) -> int:
        """The loader's handle of the library."""
        return int(self._cdll._handle)

    @property
    def trace_calls(self) -> bool:
        """Whether the library writes a record of every call (ROVIKIF_TRACE_CALLS, as read at
        its first call, or as it will read it)."""
        if self._instance.traced is not None:
            return self._instance.traced
        return os.environ.get("ROVIKIF_TRACE_CALLS") == "1"

    def _call(self, export: str, arguments: Sequence[object]) -> Answer:
        declared = self._declared.get(export)
        if declared is None:
            raise NotImplementedError("%s takes a type that Python cannot pass" % export)
        if len(arguments) != len(declared.names):
            raise TypeError("%s takes %d arguments, not %d"
                            % (export, len(declared.names), len(arguments)))
        converted = [check(name, argument) for name, check, argument
                     in zip(declared.names, declared.checks, arguments)]
        self._instance.first_call()
        text = ctypes.c_char_p()
        result = declared.function(*converted, ctypes.byref(text))
        answer = Answer(result, decoded(text.value))
        self.history.append(CallEntry(export, tuple(arguments), answer))
        return answer

    # ---- the lifecycle ------------------------------------------------------------------

    def create_system(self, system_id: int, module: Text, host_data1: object = None,
                      host_data2: object = None) -> Answer:
        """CreateSystemFromPath: loads the module for the system and calls its CreateSystem.
        Answers as the C function does; ``system`` raises instead."""
        return self._call("CreateSystemFromPath", (system_id, module, host_data1, host_data2))

    def release_system(self, system_id: int) -> Answer:
        """ReleaseSystem: answers the system id when it released the system."""
        return self._call("ReleaseSystem", (system_id,))

    def module_file(self, system_id: int) -> Optional[ModuleFile]:
        """The file RovikIF loaded for the system and what chose it, or None for a system
        without a module."""
        declared = self._declared["GetSystemModulePath"]
        self._instance.first_call()
        text = ctypes.c_char_p()
        chosen_by = ctypes.c_int(MODULE_NONE)
        length = declared.function(system_id, None, 0, None, ctypes.byref(text))
        while length > 0:
            buffer = ctypes.create_string_buffer(length + 1)
            answered = declared.function(system_id, buffer, len(buffer), ctypes.byref(chosen_by),
                                         ctypes.byref(text))
            if answered == length:
                raw = buffer.value
                path = raw.decode("mbcs") if os.name == "nt" else os.fsdecode(raw)
                return ModuleFile(raw, path, chosen_by.value, _chooser(chosen_by.value, system_id))
            length = answered  # another creation came between the two calls
        return None

    def system(self, system_id: int, module: Text, host_data1: object = None,
               host_data2: object = None) -> "System":
        """Creates the system from the module (CreateSystemFromPath) and answers it, to be
        used in a ``with`` block that releases it at its end, an exception's included.
        Raises CreationError when RovikIF holds no system afterwards, or when the module's
        CreateSystem answered other than 0 (the system is released again then)."""
        creation = self.create_system(system_id, module, host_data1, host_data2)
        shown_module = shown(os.fspath(module))
        if creation.text is not None:
            raise CreationError(system_id, shown_module, creation.result, creation.text)
        if creation.result != 0:
            self.release_system(system_id)  # RovikIF holds it all the same
            raise CreationError(system_id, shown_module, creation.result, None)
        return System(self, system_id, module, creation)

    def call_trace(self) -> "CallTrace":
        """The records of the calls made inside a ``with`` block (rovikif.trace)."""
        from .trace import CallTrace
        if not self.trace_calls:
            raise TraceError("the library was loaded without the call trace: "
                             "rovikif.load(trace_calls=True) asks for it")
        return CallTrace()


def _chooser(chosen_by: int, system_id: int) -> Optional[str]:
    if chosen_by == MODULE_OF_OVERRIDE:
        return "ROVIKIF_MODULE_OVERRIDE"
    if chosen_by == MODULE_OF_SYSTEM_OVERRIDE:
        return "ROVIKIF_MODULE_OVERRIDE_" + ("M%d" % -system_id if system_id < 0
                                             else str(system_id))
    return None


class System(SystemOperations):
    """A created system: a method per forwarded operation, its system id passed for you.
    Released at the end of its ``with`` block, or by ``release`` (once)."""

    __slots__ = ("library", "_system_id", "module", "creation", "_released", "_controls",
                 "release_answer")

    def __init__(self, library: Library, system_id: int, module: Text,
                 creation: Answer) -> None:
        self.library = library
        self._system_id = system_id
        #: The module as the host named it (an override may have chosen another file).
        self.module = module
        #: CreateSystemFromPath's answer.
        self.creation = creation
        self._released = False
        self._controls: Optional[Controls] = None
        #: ReleaseSystem's answer, once released.
        self.release_answer: Optional[Answer] = None

    def __repr__(self) -> str:
        state = "released" if self._released else "created"
        return "<rovikif.System %d, %s>" % (self._system_id, state)

    @property
    def system_id(self) -> int:
        return self._system_id

    @property
    def released(self) -> bool:
        return self._released

    def _call(self, export: str, arguments: Sequence[object]) -> Answer:
        return self.library._call(export, arguments)

    def module_file(self) -> Optional[ModuleFile]:
        """The file RovikIF loaded for the system (``Library.module_file``)."""
        return self.library.module_file(self._system_id)

    def controls(self) -> "Controls":
        """The simulator's controls in the module file RovikIF loaded for the system
        (rovikif.sim), bound to it until its release."""
        if self._controls is None:
            from .sim import Controls
            self._controls = Controls.of(self)
        return self._controls

    def release(self) -> Answer:
        """Releases the system (ReleaseSystem) and answers what it answered: the system id
        when it released it. Once only: a second call raises ReleaseError."""
        if self._released:
            raise ReleaseError("system %d is released already" % self._system_id)
        self._released = True
        answer = self.library.release_system(self._system_id)
        self.release_answer = answer
        if self._controls is not None:
            self._controls.close()
        return answer

    def __enter__(self) -> "System":
        return self

    def __exit__(self, kind: Optional[type[BaseException]], error: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if self._released:
            return
        answer = self.release()
        if answer.result != self._system_id and error is None:
            raise ReleaseError("the release of system %d answered %d%s"
                               % (self._system_id, answer.result,
                                  "" if answer.text is None else ": " + answer.text),
                               answer.result, answer.text)


def _package_dir() -> str:
    return os.path.dirname(os.path.abspath(__file__))


def load(path: Optional[Text] = None, *, trace_calls: bool = False) -> Library:
    """Loads RovikIF: the file ``path`` names, or else the one ROVIKIF_LIBRARY names, or
    else the copy installed beside the package, or else the library's name as the system's
    loader finds it (librovikif.so.1; RovikIF.dll, looked for by Python's rules on
    Windows). Checks that the file is RovikIF by CreateSystemFromPath, which only RovikIF
    exports.

    With ``trace_calls``, sets ROVIKIF_TRACE_CALLS=1 (and VEKO_TRACE_LOGGING=1 unless a
    level is set) before the library's first call, which is when RovikIF reads them: a
    library whose calls have begun without the trace raises TraceError.
    """
    candidate = library_candidate(path, os.environ, _package_dir(), os.name, os.path.isfile)
    try:
        # A bytes name is the loader's own on POSIX.
        cdll = ctypes.CDLL(candidate.name)  # type: ignore[arg-type]
    except (OSError, UnicodeDecodeError) as error:
        # ctypes reads the loader's message as UTF-8: a path that is not gives no message.
        raise LibraryError("cannot load RovikIF %s (%s): %s"
                           % (shown(candidate.name), _named_by(candidate),
                              str(error) or "failed")) from error
    if not hasattr(cdll, "CreateSystemFromPath"):
        raise LibraryError("%s (%s) is not RovikIF: it does not export CreateSystemFromPath"
                           % (shown(candidate.name), _named_by(candidate)))
    with _instances_lock:
        instance = _instances.setdefault(int(cdll._handle), _Instance())
    if trace_calls:
        if instance.traced is False:
            raise TraceError("the calls of RovikIF %s began without the call trace, which "
                             "it reads once per process: load it with trace_calls=True "
                             "before its first call" % shown(candidate.name))
        os.environ["ROVIKIF_TRACE_CALLS"] = "1"
        if os.environ.get("VEKO_TRACE_LOGGING", "0") in ("", "0"):
            os.environ["VEKO_TRACE_LOGGING"] = "1"
    return Library(cdll, candidate, instance)


def _named_by(candidate: Candidate) -> str:
    return {"argument": "the path given", "ROVIKIF_LIBRARY": "named by ROVIKIF_LIBRARY",
            "package": "the package's own copy",
            "loader": "the system's loader"}.get(candidate.source, candidate.source)


__all__ = ["Candidate", "CallEntry", "Library", "ModuleFile", "System", "library_candidate",
           "load", "LIBRARY_NAMES", "MODULE_NONE", "MODULE_OF_HOST", "MODULE_OF_OVERRIDE",
           "MODULE_OF_SYSTEM_OVERRIDE"]
