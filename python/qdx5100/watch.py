"""The board's inputs as change events, in the words of ``qdx5100-io watch``.

The board has no interrupt to wait on: the inputs are read at every interval
and compared with the previous read. A change that comes and goes between two
reads is not seen; the PANIC latch holds until it is cleared.
"""
from __future__ import annotations

import asyncio
import dataclasses
import datetime
import time
from typing import TYPE_CHECKING, AsyncIterator, Iterator, List, Tuple

if TYPE_CHECKING:
    from .board import Board

#: The default time between two reads of the inputs.
DEFAULT_INTERVAL = datetime.timedelta(milliseconds=100)


@dataclasses.dataclass(frozen=True)
class Event:
    """One input's new state.

    ``input`` is "gpi 3", "mcu gpi 1", "panic", "ignition", "battery" or
    "can link"; ``state`` is its word: high/low, recorded/clear, on/off,
    ok/low, up/down. ``monotonic`` is time.monotonic() of the read that saw
    it, ``wall`` the local time with its offset. Events of one read share
    their times."""

    input: str
    state: str
    monotonic: float
    wall: datetime.datetime

    def __str__(self) -> str:
        """As qdx5100-io watch prints it: "2026-12-16T07:05:42.120+01:00 gpi 3 high"."""
        return f"{self.wall.isoformat(timespec='milliseconds')} {self.input} {self.state}"


def read_inputs(board: "Board") -> List[Tuple[str, str]]:
    """The inputs, in the order of qdx5100-io status, each with its word."""
    inputs = [(f"gpi {n}", "high" if level else "low") for n, level in board.gpi.read_all().items()]
    inputs += [(f"mcu gpi {n}", "high" if level else "low") for n, level in board.mcu_gpi.read_all().items()]
    inputs.append(("panic", "recorded" if board.panic else "clear"))
    inputs.append(("ignition", "on" if board.ignition else "off"))
    inputs.append(("battery", "ok" if board.battery_ok else "low"))
    inputs.append(("can link", "up" if board.can_link else "down"))
    return inputs


def _interval_seconds(interval: datetime.timedelta) -> float:
    if not isinstance(interval, datetime.timedelta):
        raise TypeError(f"the interval is a datetime.timedelta, not {type(interval).__name__}")
    if interval <= datetime.timedelta(0):
        raise ValueError(f"the interval must be positive, not {interval}")
    return interval.total_seconds()


class _Changes:
    """What changed from one read to the next."""

    def __init__(self, first: List[Tuple[str, str]]) -> None:
        self.previous = first

    @staticmethod
    def stamp(inputs: List[Tuple[str, str]]) -> List[Event]:
        monotonic = time.monotonic()
        wall = datetime.datetime.now().astimezone()
        return [Event(name, state, monotonic, wall) for name, state in inputs]

    def next(self, current: List[Tuple[str, str]]) -> List[Event]:
        changed = [entry for entry, was in zip(current, self.previous) if entry != was]
        self.previous = current
        return self.stamp(changed) if changed else []


def _next_poll(deadline: float, interval: float) -> float:
    """The next deadline; polls missed while the caller was busy are skipped
    rather than made up in a burst."""
    deadline += interval
    now = time.monotonic()
    if deadline < now:
        deadline = now
    return deadline


def watch(board: "Board", interval: datetime.timedelta = DEFAULT_INTERVAL,
          initial: bool = False) -> Iterator[Event]:
    """Events of changed inputs, without end; see Board.watch. The interval
    is checked here, before the first read."""
    return _watch(board, _interval_seconds(interval), initial)


def _watch(board: "Board", seconds: float, initial: bool) -> Iterator[Event]:
    first = read_inputs(board)
    changes = _Changes(first)
    if initial:
        yield from changes.stamp(first)
    deadline = time.monotonic() + seconds
    while True:
        time.sleep(max(0.0, deadline - time.monotonic()))
        yield from changes.next(read_inputs(board))
        deadline = _next_poll(deadline, seconds)


def watch_async(board: "Board", interval: datetime.timedelta = DEFAULT_INTERVAL,
                initial: bool = False) -> AsyncIterator[Event]:
    """The same for asyncio: the reads run in a worker thread, so the event
    loop never waits on the board."""
    return _watch_async(board, _interval_seconds(interval), initial)


async def _watch_async(board: "Board", seconds: float, initial: bool) -> AsyncIterator[Event]:
    first = await asyncio.to_thread(read_inputs, board)
    changes = _Changes(first)
    if initial:
        for event in changes.stamp(first):
            yield event
    deadline = time.monotonic() + seconds
    while True:
        await asyncio.sleep(max(0.0, deadline - time.monotonic()))
        for event in changes.next(await asyncio.to_thread(read_inputs, board)):
            yield event
        deadline = _next_poll(deadline, seconds)


__all__ = ["Event", "watch", "watch_async", "DEFAULT_INTERVAL"]
