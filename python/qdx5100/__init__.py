"""The on-board I/O of the QDX5100 in-vehicle computer, from Python.

    import qdx5100

    with qdx5100.Board() as board:
        if board.gpi[3]:
            board.gpo[1] = True
        print(board.measure_voltage(), "V")

It uses the C library QDX5100_IO (package libqdx5100-io1), found by the
dynamic loader as for any C program. ``qdx5100-sim run -- python3 app.py``
runs the same program on the simulated board.
"""
from .board import Board, Lines, Watchdog
from .errors import BoardUnreachable
from .values import (
    POWER_OFF_DELAYS,
    POWER_ON_DELAYS,
    WATCHDOG_TIMEOUTS,
    Direction,
    SimCard,
    Switch,
    Thresholds,
    VoltageMode,
)
from .watch import Event

__all__ = [
    "Board",
    "BoardUnreachable",
    "Direction",
    "Event",
    "Lines",
    "POWER_OFF_DELAYS",
    "POWER_ON_DELAYS",
    "SimCard",
    "Switch",
    "Thresholds",
    "VoltageMode",
    "WATCHDOG_TIMEOUTS",
    "Watchdog",
]
