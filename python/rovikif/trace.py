"""RovikIF's call trace: the records RovikIF writes into its log of every call when
ROVIKIF_TRACE_CALLS is 1 (``rovikif.load(trace_calls=True)``), read as rovik timeline reads
them, and the records of the calls made inside a block of code (``Library.call_trace``).

A call record, after the log's record prefix (``M     07:17:47:909 | ``)::

    RovikIF: call NAME(ARGUMENT=VALUE, ...) = RESULT; ANSWERED; text TEXT; process P thread T; at A us; D us

and a summary, written for each operation used on a system when the system is released::

    RovikIF: calls of system S: NAME N calls, W with an error text, median M us, 99th percentile P us, max X us
"""

from __future__ import annotations

import ctypes
import glob
import os
from types import TracebackType
from typing import NamedTuple, Optional, Union

__all__ = ["Argument", "Call", "Summary", "Malformed", "Log", "read_line", "read_log",
           "unquoted", "log_file", "CallTrace"]

_CALL_RECORD = "RovikIF: call "
_SUMMARY_RECORD = "RovikIF: calls of system "
_RECORD_START = "RovikIF: call"
# The longest time a record can give, either way: 2^53 microseconds.
_LONGEST = 1 << 53
_DIGITS = "0123456789"
_HEX_DIGITS = "0123456789abcdefABCDEF"
_NAME_START = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"
_NAME_CHARS = _NAME_START + _DIGITS


class Argument(NamedTuple):
    """An argument as the record writes it: a number, true, false, null, a pointer in
    hexadecimal or a text in quotes with its escapes."""

    name: str
    value: str


class Call(NamedTuple):
    """A call record. ``text`` is the field as written (null, RovikIF message, release text
    or the module's text in quotes); ``error_text`` is the module's text itself."""

    line: int
    stamp: str
    record: str
    export: str
    arguments: tuple[Argument, ...]
    system: int
    result: int
    answered: str
    text: str
    with_text: bool
    process: int
    thread: int
    at: int
    duration: float

    @property
    def error_text(self) -> Optional[str]:
        """The error text: None, "RovikIF message", "release text", or the module's text
        with the record's quotes and escapes undone."""
        if not self.with_text:
            return None
        return unquoted(self.text).decode("utf-8", errors="backslashreplace")

    def argument(self, name: str) -> Optional[str]:
        """The value of the argument of that name as written, or None."""
        for argument in self.arguments:
            if argument.name == name:
                return argument.value
        return None


class Summary(NamedTuple):
    """A summary of one operation's calls on a system, written at the system's release;
    ``process`` is that of the system's last ReleaseSystem record before it (or of its last
    call record), when the log holds one."""

    line: int
    record: str
    system: int
    process_known: bool
    process: int
    export: str
    calls: int
    with_text: int
    median: float
    percentile99: float
    max: float


class Malformed(NamedTuple):
    """A record that differs from the form RovikIF writes: its line, and where and why
    ("column N: expected ...")."""

    line: int
    reason: str


class Log(NamedTuple):
    calls: tuple[Call, ...]
    summaries: tuple[Summary, ...]
    malformed: tuple[Malformed, ...]


class _Failure(Exception):
    def __init__(self, column: int, expected: str) -> None:
        super().__init__(expected)
        self.column = column
        self.expected = expected


def _shown(text: str) -> str:
    """A record's text in a reason, escaped and cut as rovik's messages quote it: at most 120
    characters, then an ellipsis."""
    shown = ""
    for c in text:
        if c in "\\\"":
            piece = "\\" + c
        elif " " <= c <= "~":
            piece = c
        else:
            piece = "\\x%02x" % (ord(c) & 0xFF)
        if len(shown) + len(piece) > 120:
            return shown + "\u2026"
        shown += piece
    return shown


class _Cursor:
    def __init__(self, line: str, offset: int) -> None:
        self.line = line
        self.at = offset

    def at_end(self) -> bool:
        return self.at == len(self.line)

    def next(self, literal: str) -> bool:
        return self.line.startswith(literal, self.at)

    def since(self, offset: int) -> str:
        return self.line[offset:self.at]

    def fail(self, expected: str) -> _Failure:
        return _Failure(self.at + 1, expected + ", but the record ends" if self.at_end()
                        else expected)

    def take(self, literal: str) -> None:
        if not self.take_if(literal):
            raise self.fail('expected "%s"' % literal)

    def take_if(self, literal: str) -> bool:
        if not self.next(literal):
            return False
        self.at += len(literal)
        return True

    def take_while(self, characters: str) -> str:
        start = self.at
        while not self.at_end() and self.line[self.at] in characters:
            self.at += 1
        return self.since(start)

    def take_name(self, what: str) -> str:
        if self.at_end() or self.line[self.at] not in _NAME_START:
            raise self.fail("expected " + what)
        return self.take_while(_NAME_CHARS)

    def take_integer(self, what: str, lowest: int, highest: int, bounded: bool) -> int:
        start = self.at
        if lowest < 0:
            self.take_if("-")
        if not self.take_while(_DIGITS):
            self.at = start
            raise self.fail("expected " + what)
        digits = self.since(start)
        value = int(digits)
        if not lowest <= value <= highest:
            self.at = start
            raise self.fail("%s %s is out of range%s" % (
                what, _shown(digits), " (%d to %d)" % (lowest, highest) if bounded else ""))
        return value

    def take_decimal(self, what: str) -> float:
        start = self.at
        if not self.take_while(_DIGITS):
            raise self.fail("expected " + what)
        if self.take_if(".") and not self.take_while(_DIGITS):
            raise self.fail("expected the fraction of " + what)
        digits = self.since(start)
        value = float(digits)
        if not value <= _LONGEST:
            self.at = start
            raise self.fail("%s %s is out of range (0 to %d)" % (what, _shown(digits), _LONGEST))
        return value

    def take_quoted(self) -> str:
        start = self.at
        self.take('"')
        while not self.take_if('"'):
            if self.at_end():
                raise self.fail("expected the closing quote of the text at column %d"
                                % (start + 1))
            if not self.take_if("\\"):
                self.at += 1
                continue
            if self.take_if('"') or self.take_if("\\"):
                continue
            line = self.line
            if (self.at + 3 <= len(line) and line[self.at] == "x"
                    and line[self.at + 1] in _HEX_DIGITS and line[self.at + 2] in _HEX_DIGITS):
                self.at += 3
                continue
            raise self.fail('expected \\", \\\\ or \\xNN')
        return self.since(start)


_INT32 = (-(1 << 31), (1 << 31) - 1)
_INT64 = (-(1 << 63), (1 << 63) - 1)
_UINT32 = (0, (1 << 32) - 1)
_UINT64 = (0, (1 << 64) - 1)


def _value(cursor: _Cursor) -> str:
    if cursor.next('"'):
        return cursor.take_quoted()
    start = cursor.at
    line = cursor.line
    while not cursor.at_end() and line[cursor.at] not in ",) ":
        cursor.at += 1
    word = cursor.since(start)
    body = word[1:] if word.startswith("-") else word
    if (word in ("null", "true", "false") or (body and all(c in _DIGITS for c in body))
            or (word.startswith("0x") and len(word) > 2
                and all(c in _HEX_DIGITS for c in word[2:]))):
        return word
    raise _Failure(start + 1, 'expected a number, true, false, null, a pointer or a text, '
                   'not "%s"' % _shown(word))


def _read_call(cursor: _Cursor, line_number: int, stamp: str, record: str) -> Call:
    cursor.take(_CALL_RECORD)
    export = cursor.take_name("the export's name")
    cursor.take("(")
    system: Optional[int] = None
    arguments: list[Argument] = []
    names: set[str] = set()
    if not cursor.take_if(")"):
        while True:
            name_start = cursor.at
            name = cursor.take_name("an argument's name")
            if name in names:
                raise _Failure(name_start + 1, "%s is given twice" % _shown(name))
            names.add(name)
            cursor.take("=")
            value_start = cursor.at
            value = _value(cursor)
            if name == "systemId":
                digits = value[1:] if value.startswith("-") else value
                if (not digits or not all(c in _DIGITS for c in digits)
                        or not _INT32[0] <= int(value) <= _INT32[1]):
                    raise _Failure(value_start + 1, "expected the system id (an int), not "
                                   + _shown(value))
                system = int(value)
            arguments.append(Argument(name, value))
            if not cursor.take_if(", "):
                break
        cursor.take(")")
    if system is None:
        raise _Failure(cursor.at, "the call has no systemId argument")
    cursor.take(" = ")
    result = cursor.take_integer("the result", _INT64[0], _INT64[1], False)
    cursor.take("; ")
    answered_start = cursor.at
    if cursor.take_if("missing "):
        cursor.take_while(_NAME_CHARS + "?")
        if len(cursor.since(answered_start)) == len("missing "):
            raise cursor.fail("expected the missing entry point's name")
    elif not cursor.take_if("module") and not cursor.take_if("not loaded"):
        raise cursor.fail("expected module, not loaded or missing NAME")
    answered = cursor.since(answered_start)
    cursor.take("; text ")
    text_start = cursor.at
    if cursor.next('"'):
        cursor.take_quoted()
    elif (not cursor.take_if("null") and not cursor.take_if("RovikIF message")
          and not cursor.take_if("release text")):
        raise cursor.fail("expected null, RovikIF message, release text or a text in quotes")
    text = cursor.since(text_start)
    cursor.take("; process ")
    process = cursor.take_integer("the process id", _UINT32[0], _UINT32[1], False)
    cursor.take(" thread ")
    thread = cursor.take_integer("the thread id", _UINT32[0], _UINT32[1], False)
    cursor.take("; at ")
    at = cursor.take_integer("the start in microseconds", -_LONGEST, _LONGEST, True)
    cursor.take(" us; ")
    duration = cursor.take_decimal("the duration in microseconds")
    cursor.take(" us")
    return Call(line_number, stamp, record, export, tuple(arguments), system, result, answered,
                text, text != "null", process, thread, at, duration)


def _read_summary(cursor: _Cursor, line_number: int, record: str) -> Summary:
    cursor.take(_SUMMARY_RECORD)
    system = cursor.take_integer("the system id", _INT32[0], _INT32[1], False)
    cursor.take(": ")
    export = cursor.take_name("the export's name")
    cursor.take(" ")
    calls = cursor.take_integer("the number of calls", _UINT64[0], _UINT64[1], False)
    # "1 call", "2 calls"; logs written before the singular say "1 calls".
    if not cursor.take_if(" call, "):
        cursor.take(" calls, ")
    with_text = cursor.take_integer("the number of calls with a text", _UINT64[0], _UINT64[1],
                                    False)
    cursor.take(" with an error text, median ")
    median = cursor.take_decimal("the median")
    cursor.take(" us, 99th percentile ")
    percentile99 = cursor.take_decimal("the 99th percentile")
    cursor.take(" us, max ")
    maximum = cursor.take_decimal("the maximum")
    cursor.take(" us")
    # The process is the log's to tell (read_log).
    return Summary(line_number, record, system, False, 0, export, calls, with_text, median,
                   percentile99, maximum)


_PREFIX_PATTERNS = ("99/99/99 99:99:99:999", "99:99:99:999", "99/99/99")


def _prefix(line: str) -> tuple[int, str]:
    """The record prefix's length (0 for none) and its time stamp."""
    if len(line) < 6 or any(c not in " MWFAE" for c in line[:5]) or line[5] != " ":
        return 0, ""
    for pattern in _PREFIX_PATTERNS:
        candidate = line[6:6 + len(pattern)]
        if len(candidate) == len(pattern) and all(
                c in _DIGITS if p == "9" else c == p for p, c in zip(pattern, candidate)):
            if line[6 + len(pattern):9 + len(pattern)] == " | ":
                return 9 + len(pattern), candidate
    return 0, ""


_Read = Union[None, Call, Summary, Malformed]


def read_line(line: str, line_number: int = 0) -> _Read:
    """One line of a log, without its line feed (a carriage return before it is passed
    over): a Call, a Summary (its process not known), a Malformed record, or None for a line that is
    not a record (its message does not start with "RovikIF: call")."""
    if line.endswith("\r"):
        line = line[:-1]
    length, stamp = _prefix(line)
    if length == 0 or not line.startswith(_RECORD_START, length):
        return None
    for i in range(length, len(line)):
        if not " " <= line[i] <= "~":
            return Malformed(line_number, "column %d: a byte that is not printable ASCII "
                             "(\\x%02X)" % (i + 1, ord(line[i]) & 0xFF))
    cursor = _Cursor(line, length)
    summary = cursor.next(_SUMMARY_RECORD)
    record = line[length:]
    try:
        read: Union[Call, Summary] = (
            _read_summary(cursor, line_number, record) if summary
            else _read_call(cursor, line_number, stamp, record))
        if not cursor.at_end():
            raise cursor.fail("expected the end of the record")
    except _Failure as failure:
        return Malformed(line_number, "column %d: %s" % (failure.column, failure.expected))
    return read


def unquoted(text: str) -> bytes:
    """The bytes a text in quotes of a record stands for: the quotes taken off, \\" and \\\\
    and \\xNN undone. The text as given when it is not in quotes."""
    data = text.encode("latin-1", errors="replace")
    if len(data) < 2 or data[:1] != b'"' or data[-1:] != b'"':
        return data
    data = data[1:-1]
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i:i + 1] != b"\\" or i + 1 == len(data):
            out += data[i:i + 1]
        elif (data[i + 1:i + 2] == b"x" and i + 3 < len(data)
              and chr(data[i + 2]) in _HEX_DIGITS and chr(data[i + 3]) in _HEX_DIGITS):
            out.append(int(data[i + 2:i + 4], 16))
            i += 3
        else:
            i += 1
            out += data[i:i + 1]
        i += 1
    return bytes(out)


def read_log(text: str) -> Log:
    """Every record of a log's text, as rovik timeline reads them."""
    calls: list[Call] = []
    summaries: list[Summary] = []
    malformed: list[Malformed] = []
    released_by: dict[int, int] = {}
    called_by: dict[int, int] = {}
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, start=1):
        read = read_line(line, number)
        if isinstance(read, Call):
            called_by[read.system] = read.process
            if read.export == "ReleaseSystem":
                released_by[read.system] = read.process
            calls.append(read)
        elif isinstance(read, Summary):
            process = released_by.get(read.system, called_by.get(read.system))
            summaries.append(read._replace(process_known=process is not None,
                                           process=process or 0))
        elif isinstance(read, Malformed):
            malformed.append(read)
    return Log(tuple(calls), tuple(summaries), tuple(malformed))


def _live_variable(name: str) -> Optional[str]:
    """A variable of the process's own environment as it is now: RovikIF sets some of them
    itself, which os.environ, read at the interpreter's start, does not see."""
    if os.name == "nt":
        kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)  # type: ignore[attr-defined]
        buffer = ctypes.create_unicode_buffer(32768)
        length = kernel32.GetEnvironmentVariableW(name, buffer, len(buffer))
        return buffer.value if 0 < length < len(buffer) else None
    getenv = ctypes.CDLL(None).getenv
    getenv.restype = ctypes.c_char_p
    getenv.argtypes = [ctypes.c_char_p]
    value: Optional[bytes] = getenv(os.fsencode(name))
    return None if value is None else os.fsdecode(value)


def log_file() -> Optional[str]:
    """RovikIF's log file of this process, once its first creation has set the trace up:
    veko_trace_log_<month><day><year>_<debug client>.txt in VEKO_TRACE_LOGGING_DIR (the
    newest, should the date have changed since), or None."""
    directory = _live_variable("VEKO_TRACE_LOGGING_DIR")
    client = _live_variable("VEKO_TRACE_DEBUGCLIENT_PID") or str(os.getpid())
    if not directory:
        return None
    found = glob.glob(os.path.join(glob.escape(directory),
                                   "veko_trace_log_*_%s.txt" % glob.escape(client)))
    if not found:
        return None
    return max(found, key=lambda path: (os.path.getmtime(path), path))


class CallTrace:
    """The call records written while a ``with`` block runs (``Library.call_trace``):
    ``calls`` holds the records of this process's calls, ``summaries`` those of the systems
    released, and ``malformed`` what could not be read. Inside the block each of them reads
    the log anew; after it, they keep what the block wrote."""

    def __init__(self) -> None:
        self._calls: tuple[Call, ...] = ()
        self._summaries: tuple[Summary, ...] = ()
        self._malformed: tuple[Malformed, ...] = ()
        self._file: Optional[str] = None
        self._offset = 0
        self._open = False

    def __enter__(self) -> "CallTrace":
        self._file = log_file()
        self._offset = os.path.getsize(self._file) if self._file is not None else 0
        self._open = True
        return self

    def __exit__(self, kind: Optional[type[BaseException]], error: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.read()
        self._open = False

    @property
    def file(self) -> Optional[str]:
        """The log file read (None until the process's first creation sets the trace up)."""
        return self._file

    @property
    def calls(self) -> tuple[Call, ...]:
        return self._fresh()._calls

    @property
    def summaries(self) -> tuple[Summary, ...]:
        return self._fresh()._summaries

    @property
    def malformed(self) -> tuple[Malformed, ...]:
        return self._fresh()._malformed

    def _fresh(self) -> "CallTrace":
        return self.read() if self._open else self

    def read(self) -> "CallTrace":
        """Reads the records written since the block began."""
        if self._file is None:
            # The trace was set up inside the block, by its first creation: the whole file.
            self._file = log_file()
            self._offset = 0
        if self._file is None:
            return self
        with open(self._file, "rb") as log:
            log.seek(self._offset)
            data = log.read()
        # Only whole lines: a record being written on another thread is left for later.
        data = data[:data.rfind(b"\n") + 1]
        read = read_log(data.decode("latin-1"))
        process = os.getpid()
        self._calls = tuple(call for call in read.calls if call.process == process)
        self._summaries = tuple(summary for summary in read.summaries
                                if summary.process_known and summary.process == process)
        self._malformed = read.malformed
        return self

    def of(self, export: str) -> tuple[Call, ...]:
        """The records of the calls of one export."""
        return tuple(call for call in self.calls if call.export == export)
