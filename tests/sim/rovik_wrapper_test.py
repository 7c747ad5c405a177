#!/usr/bin/env python3
"""Runs rovik.exe the way a user runs it under Wine (build/windows/rovik.sh) on a terminal
and checks what reaches the screen: the session, and none of Wine's own err: or fixme:
lines unless the user asked for Wine's messages with WINEDEBUG.

usage: rovik_wrapper_test.py CASE SCRIPT COMMAND...
COMMAND runs rovik.exe (the wrapper); the case adds rovik's arguments after it, with SCRIPT
as the session script where it runs one.
"""
import os
import pty
import re
import select
import signal
import sys
import termios
import time

# Wine writes its debug messages as "<pid>:<class>:<channel>:<function> ...".
WINE_MESSAGE = re.compile(rb"\b(err|fixme):[a-z0-9_]+:")
RELEASED = b"> ReleaseSystem (system 1, at the end)"
PROMPT = b"rovik> "
# Wine's console reads a line ended by the Enter key, a carriage return. It is typed once
# the console has put the terminal in raw mode: before that the terminal's line discipline
# would turn the carriage return into a line feed, which the console takes for no Enter.
QUIT = b"quit\r"
# A hang guard, never an expectation: a run that has not ended by then has failed.
DEADLINE_SECONDS = 180

# name: (rovik's arguments, WINEDEBUG or None for unset, answer the prompt with quit,
#        pattern that must appear, whether Wine's messages may appear)
CASES = {
    # The interactive prompt at a terminal, where Wine's console complains that it has no
    # window.
    "prompt_on_terminal": ([], None, True, re.escape(RELEASED), False),
    # A session script at a terminal.
    "script_on_terminal": (["run", "@SCRIPT@"], None, False, re.escape(RELEASED), False),
    # The user's WINEDEBUG is kept: Wine's trace of the modules it loads appears.
    "user_winedebug": (["run", "@SCRIPT@"], "+loaddll", False,
                       rb"trace:loaddll:[^\n]*rovik_sim\.dll", True),
}


def in_raw_mode(terminal):
    """Whether the terminal reads without line editing (its settings, read on the master
    side, are the terminal's)."""
    try:
        return not termios.tcgetattr(terminal)[3] & termios.ICANON
    except termios.error:
        return False


def run_on_terminal(command, winedebug, answer_prompt):
    environment = dict(os.environ)
    environment.pop("WINEDEBUG", None)
    if winedebug is not None:
        environment["WINEDEBUG"] = winedebug
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvpe(command[0], command, environment)
    output = b""
    deadline = time.monotonic() + DEADLINE_SECONDS
    typed = False
    ended = False
    while time.monotonic() < deadline:
        readable, _, _ = select.select([terminal], [], [], 0.5)
        if readable:
            try:
                data = os.read(terminal, 4096)
            except OSError:  # the terminal is gone: every process on it has ended
                data = b""
            if not data:
                ended = True
                break
            output += data
        if answer_prompt and not typed and PROMPT in output and in_raw_mode(terminal):
            os.write(terminal, QUIT)
            typed = True
    if not ended:
        os.killpg(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(terminal)
    return ended, os.waitstatus_to_exitcode(status), output


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    name, script, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    arguments, winedebug, answer_prompt, expected, wine_messages_allowed = CASES[name]
    command = command + [script if a == "@SCRIPT@" else a for a in arguments]
    ended, status, output = run_on_terminal(command, winedebug, answer_prompt)
    sys.stdout.write(output.decode(errors="replace"))
    failures = []
    if not ended:
        failures.append(f"the run had not ended after {DEADLINE_SECONDS} seconds")
    if status != 0:
        failures.append(f"exit status {status}")
    if not re.search(expected, output):
        failures.append(f"missing: {expected!r}")
    if not wine_messages_allowed:
        for line in output.splitlines():
            if WINE_MESSAGE.search(line):
                failures.append(f"Wine's message reached the terminal: {line!r}")
    for failure in failures:
        print(f"rovik_wrapper_test {name}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
