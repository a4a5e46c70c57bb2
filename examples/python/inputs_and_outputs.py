#!/usr/bin/python3
"""Reads the eight general-purpose inputs and switches output 1 on and off
again with the package qdx5100 (python3-qdx5100), saying why when the board
cannot be reached.

    qdx5100-sim run -- python3 inputs_and_outputs.py   (on the simulated board)
    python3 inputs_and_outputs.py                      (on the real one)
"""
import sys

import qdx5100


def main() -> int:
    try:
        with qdx5100.Board() as board:
            for line, high in board.gpi.read_all().items():
                print(f"GPI {line} {'high' if high else 'low'}")
            for high in (True, False):
                board.gpo[1] = high  # raises unless the board stored it
                print(f"GPO 1 {'high' if board.gpo[1] else 'low'}")
    except qdx5100.BoardUnreachable as error:
        print(f"inputs_and_outputs.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
