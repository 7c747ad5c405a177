"""The generated table against the operation list, through what the library and the test
entity module built from the same list do: every forwarded row is an export, its call record
names the row's parameters, and its entry point receives the row's arguments."""

from __future__ import annotations

import inspect

import rovikif

from conftest import entity, entity_state
from test_operations import _snake, call_every_forwarded

FORWARDED = [row for row in rovikif.ROWS if row.forwarded]


def test_the_table_holds_the_lists_kinds_of_row() -> None:
    kinds = {row.kind for row in rovikif.ROWS}
    assert {"lifecycle", "query", "lifecycle entry point", "forwarded",
            "forwarded by hand", "fallback entry point"} <= kinds
    lifecycle = [row.export for row in rovikif.ROWS if row.kind in ("lifecycle", "query")]
    assert lifecycle == ["CreateSystem", "CreateSystemFromPath", "ReleaseSystem",
                         "GetSystemModulePath"]


def test_each_forwarded_row_is_a_method_with_the_rows_parameters(lib: rovikif.Library) -> None:
    for row in FORWARDED:
        assert hasattr(lib, row.export) or row.export in dir(lib._cdll), row.export
        names = [_snake(p.name) for p in row.parameters]
        library = inspect.signature(getattr(rovikif.Library, _snake(row.export)))
        assert list(library.parameters)[1:] == names, row.export
        system = inspect.signature(getattr(rovikif.System, _snake(row.export)))
        assert list(system.parameters)[1:] == [n for n in names if n != "system_id"]
        assert row.doc and row.doc in (getattr(rovikif.Library, _snake(row.export)).__doc__ or "")


def test_the_call_records_name_the_rows_parameters(lib: rovikif.Library, system_id: int) -> None:
    with lib.call_trace() as trace:
        with lib.system(system_id, entity("entity_full")) as system:
            call_every_forwarded(system, bound=True)
    records = {call.export: call for call in trace.calls if call.system == system_id}
    for row in FORWARDED:
        record = records[row.export]
        assert [a.name for a in record.arguments] == [p.name for p in row.parameters]
        assert record.answered == "module"


def test_each_entry_point_receives_the_rows_arguments(lib: rovikif.Library, system_id: int) -> None:
    with lib.system(system_id, entity("entity_full")) as system:
        state = entity_state(system)
        before = state.contents.callCount
        call_every_forwarded(system, bound=True)
        calls = state.contents.calls[before:state.contents.callCount]
        # The entity counts the error text among the arguments, and widens each to 64 bits.
        received = [(c.entryPoint.decode(), c.argumentCount - 1,
                     [c.arguments[i] for i, p in enumerate(row.passed_on) if p.name == "systemId"])
                    for c, row in zip(calls, FORWARDED)]
    assert received == [(row.entry_point, len(row.passed_on),
                         [system_id for p in row.passed_on if p.name == "systemId"])
                        for row in FORWARDED]


def test_the_fallback_entry_point_is_the_lists(lib: rovikif.Library, system_id: int) -> None:
    fallbacks = [row for row in rovikif.ROWS if row.kind == "fallback entry point"]
    assert [row.export for row in fallbacks] == ["ReleaseRovik"]
    with lib.system(system_id, entity("entity_release_rovik_only")) as system:
        state = entity_state(system)
        before = state.contents.callCount
        assert system.release_rovik(2, True) == (0, None)
        call = state.contents.calls[before]
        assert (call.entryPoint.decode(), call.argumentCount - 1) == (
            fallbacks[0].entry_point, len(fallbacks[0].passed_on))
