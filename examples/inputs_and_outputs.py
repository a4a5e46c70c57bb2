#!/usr/bin/python3
"""Reads the eight general-purpose inputs and switches output 1 on and off
again through ctypes, saying why when the board cannot be reached.

Run against the installed library (libqdx5100-io1):
    qdx5100-sim run -- python3 inputs_and_outputs.py   (on the simulated board)
    python3 inputs_and_outputs.py                      (on the real one)
"""
import ctypes
import os
import sys

library = ctypes.CDLL("libQDX5100_IO.so.1")
# Setters return an unsigned byte status; reads return int, ctypes' default.
library.GPIO_SetGPO_1.restype = ctypes.c_ubyte
library.GPIO_SetGPO_1.argtypes = [ctypes.c_int]


def driver_fault():
    """Why the port driver cannot be used: its optional entry
    Port_Driver_Fault, asked of the driver the library has loaded (RTLD_NOLOAD
    loads none)."""
    try:
        driver = ctypes.CDLL("libinpoutx64.so", mode=os.RTLD_LAZY | os.RTLD_NOLOAD)
    except OSError:
        return "no port driver loaded: libinpoutx64.so not found"
    try:
        entry = driver.Port_Driver_Fault
    except AttributeError:
        return "the port driver gives no cause"
    entry.restype = ctypes.c_char_p
    fault = entry()
    return fault.decode() if fault else "the board did not answer"


def unreachable(what):
    print(f"inputs_and_outputs.py: {what}: {driver_fault()}", file=sys.stderr)
    library.Library_Release()
    return 1


def main():
    if library.Library_Initial() != 1:
        return unreachable("cannot reach the board")
    for line in range(1, 9):
        level = getattr(library, f"GPIO_ReadGPI_{line}")()
        if level < 0:
            return unreachable("reading the inputs")
        print(f"GPI {line} {'high' if level else 'low'}")
    for level, name in ((1, "high"), (0, "low")):
        if library.GPIO_SetGPO_1(level) != 1 or library.GPIO_ReadGPO_1() != level:
            return unreachable(f"switching GPO 1 {name}")
        print(f"GPO 1 {name}")
    library.Library_Release()
    return 0


if __name__ == "__main__":
    sys.exit(main())
