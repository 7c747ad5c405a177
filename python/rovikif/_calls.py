"""What every operation shares: its answer, the checks of its arguments before the call, and
the method that the generated operations call."""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, NamedTuple, Optional, Sequence, Union

from ._errors import OperationError

#: RovikIF's unavailability message: the error text of a failed creation (RovikIF may add a
#: line saying why) and of every call on a system without a module. The library does not
#: export its address, so a caller tells it by its content (``Answer.is_message``).
MESSAGE_TEXT = ("QOV could not be properly initialized.\n"
                "QOV functionality will not be available.")

#: A pointer argument: None (null), an address, a ctypes object (passed by reference: a
#: structure, a number, an array, a pointer, ``ctypes.byref(...)``) or a writable buffer
#: (``bytearray``, a writable ``memoryview``) whose bytes the call may read and write.
PointerArgument = Union[None, int, "ctypes._CData", "ctypes._CArgObject", bytearray, memoryview]

#: A text argument: a str (encoded as the file system encodes names), bytes, or a path.
Text = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def decoded(text: Optional[bytes]) -> Optional[str]:
    """An error text as str: UTF-8, each byte that is not written as \\xNN."""
    if text is None:
        return None
    return text.decode("utf-8", errors="backslashreplace")


class Answer(NamedTuple):
    """What an operation answered: its result (a bool for the operations whose C result is
    one) and its error text, None when it handed back none."""

    result: int
    text: Optional[str]

    @property
    def is_message(self) -> bool:
        """Whether the text is RovikIF's message text (a system without a module)."""
        return self.text is not None and self.text.startswith(MESSAGE_TEXT)

    def checked(self, operation: str = "the operation") -> int:
        """The result, or OperationError when the call handed back an error text."""
        if self.text is not None:
            raise OperationError(operation, self.result, self.text)
        return self.result


_CArgObject: type = type(ctypes.byref(ctypes.c_int()))
_POINTER_BITS = ctypes.sizeof(ctypes.c_void_p) * 8


def _integer(bits: int) -> Callable[[str, object], object]:
    lowest, highest = -(1 << (bits - 1)), (1 << (bits - 1)) - 1

    def convert(name: str, value: object) -> object:
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError("%s: an int is needed, not %s" % (name, type(value).__name__))
        if not lowest <= value <= highest:
            raise OverflowError("%s: %d is out of range (%d to %d)"
                                % (name, value, lowest, highest))
        return value
    return convert


def _boolean(name: str, value: object) -> object:
    if not isinstance(value, bool):
        raise TypeError("%s: a bool is needed, not %s" % (name, type(value).__name__))
    return value


def _pointer(name: str, value: object) -> object:
    if value is None:
        return None
    if isinstance(value, bool):
        raise TypeError("%s: a pointer is needed, not bool" % name)
    if isinstance(value, int):
        if not 0 <= value < (1 << _POINTER_BITS):
            raise OverflowError("%s: the address %d is out of range" % (name, value))
        return value
    if isinstance(value, (ctypes.Array, ctypes._Pointer, _CArgObject)):
        return value
    if isinstance(value, (ctypes.Structure, ctypes.Union, ctypes._SimpleCData)):
        return ctypes.byref(value)
    if isinstance(value, (bytearray, memoryview)):
        view = memoryview(value)
        if view.readonly:
            raise TypeError("%s: the buffer is read-only" % name)
        return (ctypes.c_char * view.nbytes).from_buffer(view)
    if isinstance(value, (bytes, str)):
        raise TypeError("%s: %s is read-only; pass a bytearray or a ctypes object"
                        % (name, type(value).__name__))
    raise TypeError("%s: a pointer is needed (None, an address, a ctypes object or a "
                    "writable buffer), not %s" % (name, type(value).__name__))


def _text(name: str, value: object) -> object:
    if isinstance(value, (str, bytes, os.PathLike)):
        return os.fsencode(value)
    raise TypeError("%s: a str, bytes or a path is needed, not %s"
                    % (name, type(value).__name__))


class CType(NamedTuple):
    """How a C type of the list is declared to ctypes and checked before a call."""

    ctype: Any
    check: Callable[[str, object], object]


#: The C types of the operation list, as the package passes them.
C_TYPES: dict[str, CType] = {
    "int": CType(ctypes.c_int, _integer(32)),
    "long long": CType(ctypes.c_longlong, _integer(64)),
    "bool": CType(ctypes.c_bool, _boolean),
    "const char*": CType(ctypes.c_char_p, _text),
}


def c_type(type_name: str) -> Optional[CType]:
    """The ctypes form of a C type of the list; every pointer is passed as void*. None for a
    type the package cannot pass."""
    known = C_TYPES.get(type_name)
    if known is not None:
        return known
    if type_name.endswith("*"):
        return CType(ctypes.c_void_p, _pointer)
    return None


class Operations:
    """The base of the generated operations: each method calls ``_call`` with the export's
    name and its arguments in the list's order."""

    __slots__ = ()

    def _call(self, export: str, arguments: Sequence[object]) -> Answer:
        raise NotImplementedError


class BoundOperations(Operations):
    """The base of the operations on one system."""

    __slots__ = ()

    @property
    def system_id(self) -> int:
        raise NotImplementedError
