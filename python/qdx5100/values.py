"""The board's values in Python's terms, and the codes the library takes."""
from __future__ import annotations

import datetime
import enum
from typing import Sequence, Tuple


class Direction(enum.Enum):
    """Direction of a GPIO line."""

    IN = "in"
    OUT = "out"


class VoltageMode(enum.Enum):
    """Input-voltage mode, set by the board's jumpers."""

    WIDE_RANGE = "9V-36V"
    V24 = "24V"
    V12 = "12V"


class Thresholds(enum.Enum):
    """Under-voltage thresholds (upper/lower volts) of the 24 V and 12 V
    modes; each mode has four pairs."""

    V24_23_21 = (VoltageMode.V24, 0, 23.0, 21.0)
    V24_24_22 = (VoltageMode.V24, 1, 24.0, 22.0)
    V24_25_22 = (VoltageMode.V24, 2, 25.0, 22.0)
    V24_25_23 = (VoltageMode.V24, 3, 25.0, 23.0)
    V12_11_5_10_5 = (VoltageMode.V12, 0, 11.5, 10.5)
    V12_12_0_11_0 = (VoltageMode.V12, 1, 12.0, 11.0)
    V12_12_5_11_0 = (VoltageMode.V12, 2, 12.5, 11.0)
    V12_12_5_11_5 = (VoltageMode.V12, 3, 12.5, 11.5)

    @property
    def mode(self) -> VoltageMode:
        """The input-voltage mode these thresholds belong to."""
        return self.value[0]

    @property
    def upper(self) -> float:
        """Upper threshold in volts."""
        return self.value[2]

    @property
    def lower(self) -> float:
        """Lower threshold in volts."""
        return self.value[3]

    @property
    def code(self) -> int:
        return self.value[1]


class SimCard(enum.Enum):
    """Which SIM card the modem uses: (external source, SIM card 2) as the
    board's two switches take it. The external card never goes with card 2."""

    INTERNAL_1 = (0, 0)
    INTERNAL_2 = (0, 1)
    EXTERNAL = (1, 0)


class Switch(enum.Enum):
    """The board's single on/off switches, by the library function that sets
    each. True means enabled, powered, or reset held."""

    WIRELESS_LAN = "Module_Wireless_LAN_Switch"
    WIRELESS_LAN_DIS3 = "Module_Wireless_LAN_DIS3_L_Switch"
    EXTERNAL_12V = "EXTERNAL_12V_Power"
    BYPASS_CAR_BATTERY = "Bypass_Car_Battery_Power"
    USB_RCON_POWER = "Module_USB_RCon_Power_Switch"
    USB_FCON_POWER = "Module_USB_FCon_Power_Switch"
    GPS_POWER = "Module_GPS_Power_Switch"
    CAN_RESET = "CANbus_Reset"
    CAN_POWER_RESET = "CANbus_Power_Reset"


def _seconds(values: Sequence[int]) -> Tuple[datetime.timedelta, ...]:
    return tuple(datetime.timedelta(seconds=s) for s in values)


#: The watchdog time-outs, code n at position n: 1 s to 256 s.
WATCHDOG_TIMEOUTS = _seconds([1 << n for n in range(9)])
#: The power-on delays, code n at position n.
POWER_ON_DELAYS = _seconds([10, 30, 60, 300, 600, 900, 1800, 3600])
#: The power-off delays, code n at position n.
POWER_OFF_DELAYS = _seconds([20, 60, 300, 600, 1800, 3600, 6 * 3600, 18 * 3600])


def duration_code(delay: datetime.timedelta, choices: Tuple[datetime.timedelta, ...], what: str) -> int:
    """The code of an exact duration; ValueError naming the choices else."""
    if not isinstance(delay, datetime.timedelta):
        raise TypeError(f"{what} is a datetime.timedelta, not {type(delay).__name__}")
    if delay not in choices:
        names = ", ".join(format_duration(c) for c in choices)
        raise ValueError(f"{what} {format_duration(delay)} is not one of {names}")
    return choices.index(delay)


def format_duration(delay: datetime.timedelta) -> str:
    """16s, 5min, 1h: the shortest exact form, as qdx5100-io writes it."""
    milliseconds = delay // datetime.timedelta(milliseconds=1)
    for unit, size in (("h", 3_600_000), ("min", 60_000), ("s", 1000)):
        if milliseconds and milliseconds % size == 0:
            return f"{milliseconds // size}{unit}"
    return f"{milliseconds}ms"


def check_bool(value: object, what: str) -> int:
    """1 or 0 for a bool; anything else is refused, so that a stray 2 or a
    string never reaches the board as "on"."""
    if not isinstance(value, bool):
        raise TypeError(f"{what} is a bool, not {type(value).__name__}")
    return int(value)


def voltage_mode(code: int) -> VoltageMode:
    """The mode of the library's code 0..3."""
    return {0: VoltageMode.WIDE_RANGE, 1: VoltageMode.WIDE_RANGE, 2: VoltageMode.V24, 3: VoltageMode.V12}[code]
