"""The exceptions of the package: each carries the text that explains it."""

from __future__ import annotations

from typing import Optional


class RovikIFError(Exception):
    """The base of every error the package raises on its own."""


class LibraryError(RovikIFError):
    """The library cannot be loaded, or the file loaded is not RovikIF."""


class CreationError(RovikIFError):
    """A system could not be created: ``text`` is the error text the creation handed back
    (RovikIF's message text, with the reason RovikIF adds to it), or None when the module's
    CreateSystem answered other than 0 without one."""

    def __init__(self, system_id: int, module: str, result: int, text: Optional[str]) -> None:
        self.system_id = system_id
        self.module = module
        self.result = result
        self.text = text
        if text is None:
            reason = "its CreateSystem answered %d without an error text" % result
        else:
            reason = "%d, %s" % (result, text)
        super().__init__("system %d cannot be created from %s: %s" % (system_id, module, reason))


class OperationError(RovikIFError):
    """An operation handed back an error text (raised by ``Answer.checked``)."""

    def __init__(self, operation: str, result: int, text: str) -> None:
        self.operation = operation
        self.result = result
        self.text = text
        super().__init__("%s answered %d: %s" % (operation, result, text))


class ReleaseError(RovikIFError):
    """A system's release answered other than its id (its module's failure), or a release
    was asked for twice."""

    def __init__(self, message: str, result: Optional[int] = None,
                 text: Optional[str] = None) -> None:
        self.result = result
        self.text = text
        super().__init__(message)


class TraceError(RovikIFError):
    """The call trace cannot be had: the library was loaded without it, or its calls began
    before it was asked for (RovikIF reads ROVIKIF_TRACE_CALLS once per process)."""


class ControlsError(RovikIFError):
    """The simulator's controls cannot be reached: the module file has none, or the system
    they were bound to is released."""
