"""The simulated board of the Python tests: a fresh board in the test's own
folder, qdx5100-sim to drive it, and the driver's trace of every access.

pytest runs under 'qdx5100-sim run', so the library loads the simulated
driver; the driver takes the board's file and the trace from the
environment at every access."""
from __future__ import annotations

import itertools
import os
import pathlib
import subprocess
import sys
from typing import List

import pytest

import qdx5100


class Sim:
    def __init__(self, folder: pathlib.Path) -> None:
        self.program = os.environ["QDX_SIM_PROGRAM"]
        self.state = folder / "board.state"
        self.trace_file = folder / "trace"

    def __call__(self, *args: str) -> str:
        done = subprocess.run([self.program, *args], capture_output=True, text=True, check=False)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def show(self) -> str:
        return self("show")

    def line(self, name: str) -> str:
        """The entry of `show` for a register or CMOS byte, with the lines
        its decoded value goes on in."""
        lines = self.show().splitlines()
        for i, line in enumerate(lines):
            if f" {name} " in line:
                rest = itertools.takewhile(lambda more: more.startswith(" " * 8), lines[i + 1:])
                return " ".join([line, *(more.strip() for more in rest)])
        raise AssertionError(f"no {name} in qdx5100-sim show")

    def trace(self) -> List[str]:
        if not self.trace_file.exists():
            return []
        return self.trace_file.read_text().splitlines()

    def clear_trace(self) -> None:
        self.trace_file.unlink(missing_ok=True)


@pytest.fixture
def sim(tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> Sim:
    board = Sim(tmp_path)
    monkeypatch.setenv("QDX5100_SIM_STATE", str(board.state))
    monkeypatch.setenv("QDX5100_SIM_TRACE", str(board.trace_file))
    board("reset")
    return board


@pytest.fixture
def board(sim: Sim):
    with qdx5100.Board() as bound:
        sim.clear_trace()
        yield bound


def run_python(code: str) -> subprocess.CompletedProcess:
    """CODE in a python3 of its own on the same board: for what closes the
    driver for the rest of a process."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=False)
