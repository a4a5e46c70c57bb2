"""What the package refuses, and a board it cannot reach."""
from __future__ import annotations

import datetime

import pytest

from qdx5100 import Board, BoardUnreachable, Switch, Thresholds

from conftest import run_python

MINUTE = datetime.timedelta(minutes=1)

REJECTED = [
    ("GPO 0", lambda b: b.gpo.__setitem__(0, True), ValueError),
    ("GPO 9", lambda b: b.gpo.__setitem__(9, True), ValueError),
    ("GPI 9 read", lambda b: b.gpi[9], ValueError),
    ("MCU GPO 3", lambda b: b.mcu_gpo.__setitem__(3, True), ValueError),
    ("a level of 2", lambda b: b.gpo.__setitem__(1, 2), TypeError),
    ("a level of 'on'", lambda b: b.gpo.__setitem__(1, "on"), TypeError),
    ("a direction as bool", lambda b: b.direction.__setitem__(1, True), TypeError),
    ("GPI set", lambda b: b.gpi.__setitem__(1, True), TypeError),
    ("switch state 1", lambda b: b.switch(Switch.GPS_POWER, 1), TypeError),
    ("switch by name", lambda b: b.switch("GPS_POWER", True), TypeError),
    ("watchdog 3 s", lambda b: b.watchdog.start(datetime.timedelta(seconds=3)), ValueError),
    ("watchdog 512 s", lambda b: b.watchdog.set_timeout(datetime.timedelta(seconds=512)), ValueError),
    ("watchdog in seconds", lambda b: b.watchdog.set_timeout(16), TypeError),
    ("power-on 2 min", lambda b: b.set_power_on_delay(True, 2 * MINUTE), ValueError),
    ("power-off 10 s", lambda b: b.set_power_off_delay(True, datetime.timedelta(seconds=10)), ValueError),
    ("wake at 7:30:15", lambda b: b.set_wake_on_rtc(True, datetime.time(7, 30, 15)), ValueError),
    ("wake at a zoned time",
     lambda b: b.set_wake_on_rtc(True, datetime.time(7, 30, tzinfo=datetime.timezone.utc)), ValueError),
    ("wake at '07:30'", lambda b: b.set_wake_on_rtc(True, "07:30"), TypeError),
    ("thresholds as code", lambda b: b.set_thresholds(2), TypeError),
    ("watch every 0 s", lambda b: b.watch(datetime.timedelta(0)), ValueError),
    ("watch_async every -1 s", lambda b: b.watch_async(datetime.timedelta(seconds=-1)), ValueError),
]


@pytest.mark.parametrize("call, error", [(c, e) for _, c, e in REJECTED], ids=[n for n, _, _ in REJECTED])
def test_rejected_arguments_reach_no_port(sim, board, call, error):
    before = sim.show()
    with pytest.raises(error):
        call(board)
    assert sim.trace() == []
    assert sim.show() == before


@pytest.mark.parametrize("jumpers, thresholds", [("1", Thresholds.V24_23_21), ("2", Thresholds.V12_12_0_11_0),
                                                 ("3", Thresholds.V24_25_23)])
def test_thresholds_of_another_mode_are_refused_after_reading_the_mode(sim, board, jumpers, thresholds):
    sim("voltage-mode", jumpers)
    sim.clear_trace()
    with pytest.raises(ValueError, match="mode"):
        board.set_thresholds(thresholds)
    # Only the mode's read: the CMOS index selected, the byte read.
    assert sim.trace() == ["W 0x0070 0x0048", f"R 0x0071 0x{int(jumpers) << 2:04X}"]


def test_an_unusable_board_is_unreachable_with_the_drivers_cause(sim):
    saved = sim.state.read_text()
    sim.state.write_text("this is not a board\n")
    with pytest.raises(BoardUnreachable) as raised:
        Board().open()
    assert raised.value.what == "cannot reach the board"
    assert str(sim.state) in raised.value.cause
    with pytest.raises(BoardUnreachable, match="reading GPI 1: .*" + str(sim.state)):
        Board().gpi[1]
    with pytest.raises(BoardUnreachable):
        Board().gpo[1] = True
    sim.state.write_text(saved)
    with Board() as board:  # the library binds again once the board is back
        assert board.gpi[1] is False


def test_a_lost_write_raises_and_later_writes_do_too(sim):
    # The driver takes no more accesses of a process after a lost write: in
    # a process of its own.
    done = run_python(f"""
import os, qdx5100
with qdx5100.Board() as board:
    board.gpo[1] = True
    os.chmod({str(sim.state)!r}, 0o444)
    for line in (2, 3):
        try:
            board.gpo[line] = True
        except qdx5100.BoardUnreachable as error:
            print(error)
        else:
            print("GPO", line, "set")
        os.chmod({str(sim.state)!r}, 0o644)
""")
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 2, done.stdout
    assert lines[0].startswith("setting GPO 2: lost a write to port 0x0ED2: ")
    assert lines[1].startswith("setting GPO 3: lost a write to port 0x0ED2: ")
    assert "1:high 2:low 3:low" in sim.line("REG_GPO")


def test_the_status_entry_point(sim):
    sim("gpi", "3", "high")
    done = run_python("import runpy; runpy.run_module('qdx5100', run_name='__main__')")
    assert done.returncode == 0, done.stderr
    assert "gpi           low low high low low low low low" in done.stdout.splitlines()
    assert "voltage       12.0 V" in done.stdout.splitlines()
    sim.state.write_text("this is not a board\n")
    done = run_python("import runpy; runpy.run_module('qdx5100', run_name='__main__')")
    assert done.returncode == 1
    assert done.stderr.startswith("qdx5100: cannot reach the board: ") and str(sim.state) in done.stderr

