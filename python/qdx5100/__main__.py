"""python3 -m qdx5100: the board's status, to check that the package reaches
the board. qdx5100-io is the command-line tool."""
from __future__ import annotations

import sys

from . import Board, BoardUnreachable


def main() -> int:
    try:
        with Board() as board:
            status = board.status(measure=True)
    except BoardUnreachable as error:
        print(f"qdx5100: {error}", file=sys.stderr)
        return 1
    for key, value in status.items():
        if isinstance(value, list):
            value = " ".join(value)
        elif isinstance(value, float):
            value = f"{value:.1f} V"
        print(f"{key:<13} {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
