#!/usr/bin/env python3
"""Ctrl-C at rovik.exe's prompt on Wine's console, run as a user runs it (build/windows/rovik.sh)
on a pseudo-terminal: a Ctrl-C with no run in progress drops at most the line being typed and
gives a fresh prompt; what is typed after it is a line of its own and runs, and the next run
goes its whole way.

usage: wine_console_interrupt_test.py CASE COMMAND...
COMMAND runs rovik.exe (the wrapper) at the prompt.
"""
import os
import pty
import re
import select
import signal
import sys
import termios
import time

RELEASED = "> ReleaseSystem (system 1, at the end)\n  result 1\n"
FRESH_PROMPT = "^C\nrovik> "
CTRL_C = b"\x03"
# Wine's console reads a line ended by the Enter key, a carriage return.
ENTER = b"\r"
# A hang guard, never an expectation: a wait that has not ended by then has failed.
DEADLINE_SECONDS = 120

# name: the steps, each what is typed and then what the screen shows after what the steps
# before found. A Ctrl-C may come before the read of the line has started or while it waits:
# either way the screen shows the fresh prompt.
CASES = {
    "empty_line": [
        (CTRL_C, FRESH_PROMPT),
        (b"clock" + ENTER, "clock\n  result 0, cycles 0\n"),
    ],
    # The console echoes the typed line once the read holds it: the Ctrl-C comes during the
    # read, and the line it drops reserved nothing.
    "half_typed_line": [
        (b"ReserveEmuPin pin=0", "ReserveEmuPin pin=0"),
        (CTRL_C, FRESH_PROMPT),
        (b"GetCurrentState selector=pins" + ENTER, "  result 0, 0x0\n"),
    ],
    # A Ctrl-C meant for a run that has just ended: the next line runs, and so does the next
    # run, to its end.
    "after_a_run_ended": [
        (b"run cycles=1000" + ENTER, "  result 2, running\nrovik> "),
        (CTRL_C, FRESH_PROMPT),
        (b"clock" + ENTER, "clock\n  result 0, cycles 1000\n"),
        (b"run cycles=5000" + ENTER, "  result 2, running\n"),
        (b"clock" + ENTER, "  result 0, cycles 6000\n"),
    ],
}


def visible(data):
    """The text a terminal shows of Wine's console output: its cursor moves to the right are
    blanks, its other control sequences and the characters a terminal does not show are
    dropped."""
    text = data.decode(errors="replace")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "").replace("\x7f", "")


class Terminal:
    def __init__(self, command):
        environment = dict(os.environ)
        environment.pop("WINEDEBUG", None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(command[0], command, environment)
        self.output = b""
        self.seen = 0
        self.ended = False
        self.deadline = time.monotonic() + DEADLINE_SECONDS

    def read_some(self):
        """Reads what has come; False once the deadline has passed or the terminal is gone."""
        if self.ended or time.monotonic() > self.deadline:
            return False
        readable, _, _ = select.select([self.fd], [], [], 0.5)
        if readable:
            try:
                data = os.read(self.fd, 4096)
            except OSError:  # the terminal is gone: every process on it has ended
                data = b""
            if not data:
                self.ended = True
                return False
            self.output += data
        return True

    def wait_for(self, text):
        while True:
            found = visible(self.output).find(text, self.seen)
            if found >= 0:
                self.seen = found + len(text)
                return True
            if not self.read_some():
                return False

    def wait_for_raw_mode(self):
        """Until Wine's console has put the terminal in raw mode: before that the terminal's
        line discipline would turn a carriage return into a line feed, which the console takes
        for no Enter."""
        while True:
            try:
                if not termios.tcgetattr(self.fd)[3] & termios.ICANON:
                    return True
            except termios.error:
                return False
            if not self.read_some():
                return False

    def type(self, data):
        os.write(self.fd, data)

    def finish(self):
        while self.read_some():
            pass
        if not self.ended:
            os.killpg(self.pid, signal.SIGKILL)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    name, command = sys.argv[1], sys.argv[2:]
    terminal = Terminal(command)
    failures = []
    if not terminal.wait_for("rovik> ") or not terminal.wait_for_raw_mode():
        failures.append("no prompt")
    for typed, expected in CASES[name] if not failures else []:
        terminal.type(typed)
        if not terminal.wait_for(expected):
            failures.append(f"after {typed!r}: missing {expected!r}")
            break
    terminal.type(b"quit" + ENTER)
    status = terminal.finish()
    screen = visible(terminal.output)
    sys.stdout.write(screen)
    if status != 0:
        failures.append(f"exit status {status}")
    if RELEASED not in screen:
        failures.append(f"missing: {RELEASED!r}")
    if "interrupted after" in screen:
        failures.append("a run was interrupted")
    for failure in failures:
        print(f"wine_console_interrupt_test {name}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
