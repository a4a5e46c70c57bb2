"""watch() and its asyncio form see what qdx5100-sim changes."""
from __future__ import annotations

import asyncio
import datetime
import queue
import threading

INTERVAL = datetime.timedelta(milliseconds=10)
INPUTS = 8 + 2 + 4  # GPI, MCU GPI, PANIC, ignition, battery, CAN link


def next_within(events, seconds=10.0):
    """The next event, or a failure after SECONDS: watch() never ends."""
    found: "queue.Queue" = queue.Queue()
    threading.Thread(target=lambda: found.put(next(events)), daemon=True).start()
    return found.get(timeout=seconds)


def check(initial, changes):
    assert [str(e).split(" ", 1)[1] for e in initial[:3]] == ["gpi 1 low", "gpi 2 low", "gpi 3 low"]
    assert [(e.input, e.state) for e in initial[-4:]] == [("panic", "clear"), ("ignition", "on"),
                                                           ("battery", "ok"), ("can link", "down")]
    assert [(e.input, e.state) for e in changes] == [("gpi 4", "high"), ("ignition", "off")]
    assert initial[0].monotonic <= changes[0].monotonic <= changes[1].monotonic
    for event in changes:
        assert event.wall.utcoffset() is not None
        # As qdx5100-io watch prints it: local time, milliseconds, offset.
        assert datetime.datetime.fromisoformat(str(event).split(" ")[0]) == \
            event.wall.replace(microsecond=event.wall.microsecond // 1000 * 1000)


def test_watch_sees_changes_made_with_qdx5100_sim(sim, board):
    events = board.watch(INTERVAL, initial=True)
    initial = [next_within(events) for _ in range(INPUTS)]
    sim("gpi", "4", "high")
    first = next_within(events)
    sim("ignition", "off")
    check(initial, [first, next_within(events)])


def test_watch_async_sees_changes_made_with_qdx5100_sim(sim, board):
    async def run():
        events = board.watch_async(INTERVAL, initial=True)
        initial = [await asyncio.wait_for(events.__anext__(), 10) for _ in range(INPUTS)]
        await asyncio.to_thread(sim, "gpi", "4", "high")
        first = await asyncio.wait_for(events.__anext__(), 10)
        await asyncio.to_thread(sim, "ignition", "off")
        second = await asyncio.wait_for(events.__anext__(), 10)
        await events.aclose()
        return initial, [first, second]

    check(*asyncio.run(run()))
