"""The shape of the operation list's rows, as the generated table (``_operations.py``) holds
them."""

from __future__ import annotations

from typing import NamedTuple, Optional


class Parameter(NamedTuple):
    """One parameter of a row: its C type and its name, as the list writes them."""

    type: str
    name: str


class NotLoadedAnswer(NamedTuple):
    """What a forwarded export answers for a system without a module: the list's constant,
    its result, and whether RovikIF's message text comes with it."""

    name: str
    result: int
    hands_out_text: bool


class Row(NamedTuple):
    """One row of the operation list.

    ``kind`` is "lifecycle", "query", "lifecycle entry point", "forwarded", "forwarded by
    hand" or "fallback entry point"; ``export`` is empty for a lifecycle entry point, and
    ``entry_point`` for an export that reaches none. ``doc`` is the comment above the
    export's declaration in rovikif.h.
    """

    kind: str
    export: str
    entry_point: str
    result: str
    parameters: tuple[Parameter, ...]
    passed_on: tuple[Parameter, ...]
    not_loaded: Optional[NotLoadedAnswer]
    doc: str

    @property
    def forwarded(self) -> bool:
        """Whether the export passes the call on to an entry point of the module."""
        return self.kind in ("forwarded", "forwarded by hand")
