"""rovikif.trace: the records of a block's calls, and the reader held to rovik's own reader of
the same records."""

from __future__ import annotations

import ctypes
import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Any

import pytest

import rovikif
from rovikif import sim, trace

from conftest import LIBRARY, RECORDS_DUMP, SIMULATOR, entity


def test_the_block_gets_the_records_of_its_calls(lib: rovikif.Library, system_id: int) -> None:
    with lib.call_trace() as calls:
        with lib.system(system_id, SIMULATOR) as system:
            job = sim.Job.breakpoint(7, 0x1040, comparator=0)
            system.program_rovik(job, sim.ACCESS_ANY, None)
            refused = system.program_rovik(job, sim.ACCESS_ANY, None)
            system.get_current_state(sim.SELECT_PC)
        after = lib.read_counter_value(system_id, 0, 0, None)
    mine = [call for call in calls.calls if call.system == system_id]
    exports = [call.export for call in mine]
    assert exports == ["CreateSystemFromPath", "ProgramRovik", "ProgramRovik",
                       "GetCurrentState", "ReleaseSystem", "ReadCounterValue"]
    assert mine[2].result == refused.result and mine[2].error_text == refused.text
    assert mine[2].argument("systemId") == str(system_id) and mine[2].argument("unit") == "null"
    assert mine[-1].answered == "not loaded" and mine[-1].text == "RovikIF message"
    assert after.is_message and mine[-1].error_text == "RovikIF message"
    assert all(call.process == os.getpid() for call in mine)
    summaries = {s.export: s for s in calls.summaries if s.system == system_id}
    assert summaries["ProgramRovik"].calls == 2 and summaries["ProgramRovik"].with_text == 1
    assert summaries["GetCurrentState"].calls == 1


def test_records_are_read_inside_the_block_too(lib: rovikif.Library, simulator: rovikif.System) -> None:
    with lib.call_trace() as calls:
        assert calls.calls == ()
        simulator.rovik_pre_run()
        assert [call.export for call in calls.calls] == ["RovikPreRun"]
        simulator.dsp_halt_refresh()
        assert [call.export for call in calls.calls] == ["RovikPreRun", "DSPHaltRefresh"]
    assert calls.file is not None and os.path.isfile(calls.file)


def test_the_trace_cannot_be_had_after_untraced_calls() -> None:
    # RovikIF reads ROVIKIF_TRACE_CALLS once per process: a process of its own.
    script = """
import sys, rovikif
lib = rovikif.load(sys.argv[1])
lib.get_stop_cpu_job_number(1)
for attempt in (lambda: rovikif.load(sys.argv[1], trace_calls=True), lib.call_trace):
    try:
        attempt()
    except rovikif.TraceError as error:
        print("TraceError:", error)
"""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("ROVIKIF_TRACE_CALLS", "VEKO_TRACE_LOGGING")}
    done = subprocess.run([sys.executable, "-c", script, LIBRARY], capture_output=True,
                          text=True, env=environment, check=True)
    assert done.stdout.count("TraceError: ") == 2, done.stdout + done.stderr
    assert "began without the call trace" in done.stdout
    assert "loaded without the call trace" in done.stdout


# ---- the same records as rovik reads them ------------------------------------------------

PREFIX = "M     12:36:47:484 | "
GOOD = "RovikIF: call ReadCounterValue(systemId=1, counter=0, part=0, value=0x7ffd67722f10) = 0; module; text null; process 9513 thread 9513; at 790 us; 2.0 us"
CRAFTED = [
    PREFIX + GOOD,
    PREFIX + GOOD + "\r",
    "M     12/30/26 12:36:47:484 | " + GOOD,
    "M     12/30/26 | " + GOOD,
    PREFIX + GOOD.replace("2.0 us", "2.0"),
    PREFIX + GOOD.replace("at 790", "at -790"),
    PREFIX + GOOD.replace("at 790", "at 9007199254740993"),
    PREFIX + GOOD.replace("2.0 us", "9007199254740993 us"),
    PREFIX + GOOD.replace("2.0 us", "2. us"),
    PREFIX + GOOD.replace("counter=0", "systemId=2"),
    PREFIX + GOOD.replace("systemId=1", "systemId=x1"),
    PREFIX + GOOD.replace("systemId=1, ", ""),
    PREFIX + GOOD.replace("systemId=1", "systemId=99999999999"),
    PREFIX + GOOD.replace("value=0x7ffd67722f10", "value=zz"),
    PREFIX + GOOD.replace("value=0x7ffd67722f10", 'value="a \\"b\\" \\\\ \\x0a"'),
    PREFIX + GOOD.replace("text null", 'text "simulator: \\x01 \\"x\\""'),
    PREFIX + GOOD.replace("text null", 'text "cut short'),
    PREFIX + GOOD.replace("text null", 'text "bad \\q"'),
    PREFIX + GOOD.replace("text null", "text RovikIF message"),
    PREFIX + GOOD.replace("text null", "text release text"),
    PREFIX + GOOD.replace("text null", "text other"),
    PREFIX + GOOD.replace("module", "missing ReleaseRovikForRestart"),
    PREFIX + GOOD.replace("module", "missing "),
    PREFIX + GOOD.replace("module", "not loaded"),
    PREFIX + GOOD.replace("module", "elsewhere"),
    PREFIX + GOOD.replace("= 0;", "= -9223372036854775809;"),
    PREFIX + GOOD.replace("process 9513", "process -1"),
    PREFIX + GOOD.replace("value=0x7ffd67722f10", "value=caf\u00e9"),
    PREFIX + GOOD[:60],
    PREFIX + GOOD + " trailing",
    PREFIX + "RovikIF: call GetStopCpuJobNumber(systemId=-5) = 0; not loaded; text null; process 1 thread 2; at 0 us; 0.3 us",
    PREFIX + "RovikIF: calls of system 1: ProgramRovik 2 calls, 1 with an error text, median 3 us, 99th percentile 4 us, max 4.5 us",
    PREFIX + "RovikIF: calls of system 7: ProgramRovik 1 calls, 0 with an error text, median 3 us, 99th percentile 4 us, max 4 us",
    PREFIX + "RovikIF: calls of system 7: ProgramRovik 1 call, 0 with an error text, median 3 us, 99th percentile 4 us",
    PREFIX + "RovikIF: calls of system x: ProgramRovik 1 call",
    PREFIX + "RovikIF: callers",
    PREFIX + "RovikIF: CreateSystem() is passed",
    "plain text",
    "",
    "X     12:36:47:484 | " + GOOD,
]


def rovik_reading(log: Path) -> list[dict[str, Any]]:
    done = subprocess.run([RECORDS_DUMP, str(log)], capture_output=True, check=True)
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


def python_reading(log: Path) -> list[dict[str, Any]]:
    read = trace.read_log(log.read_bytes().decode("latin-1"))
    out: list[dict[str, Any]] = []
    for call in read.calls:
        fields = call._asdict()
        fields.update(kind="call", export=call.export,
                      arguments=[[a.name, a.value] for a in call.arguments],
                      unquoted=trace.unquoted(call.text).decode("latin-1"))
        out.append(fields)
    for summary in read.summaries:
        out.append(dict(summary._asdict(), kind="summary"))
    for malformed in read.malformed:
        out.append(dict(malformed._asdict(), kind="malformed"))
    return out


def normalized(records: list[dict[str, Any]]) -> list[dict[str, Any]]:
    # rovik's JSON writes each byte that is not UTF-8 as the code point of its value: latin-1.
    return [{k: (float(v) if k in ("duration", "median", "percentile99", "max") else v)
             for k, v in record.items()} for record in records]


def test_the_reader_reads_crafted_records_as_rovik_does(tmp_path: Path) -> None:
    log = tmp_path / "crafted.txt"
    log.write_bytes("\n".join(CRAFTED).encode("utf-8") + b"\n")
    rovik = normalized(rovik_reading(log))
    python = normalized(python_reading(log))
    assert len(rovik) == len(CRAFTED) - 4  # the lines that are no records
    assert python == rovik


def test_the_reader_reads_a_real_log_as_rovik_does(lib: rovikif.Library, system_id: int,
                                                   tmp_path: Path) -> None:
    with lib.call_trace() as calls:
        with lib.system(system_id, SIMULATOR) as system:
            system.program_rovik(sim.Job.breakpoint(1, 0x1004, 0), sim.ACCESS_ANY, None)
            system.get_current_state(99)
        system = lib.system(system_id, entity("entity_release_fails_awkward_text"))
        system.release()
        lib.read_counter_value(system_id, 0, 0, None)
    assert calls.file is not None
    rovik = normalized(rovik_reading(Path(calls.file)))
    python = normalized(python_reading(Path(calls.file)))
    assert python == rovik
    # A release's module text reaches the host as RovikIF's release text.
    released = [c for c in calls.calls if c.export == "ReleaseSystem" and c.result == -4]
    assert [c.error_text for c in released] == ["release text"]
