"""The board, used as a context manager."""
from __future__ import annotations

import ctypes
import datetime
from typing import AsyncIterator, Callable, Dict, Generic, Iterator, List, Optional, TypeVar, Union

from . import _library
from . import watch as _watch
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
    check_bool,
    duration_code,
    format_duration,
    voltage_mode,
)

T = TypeVar("T")

_NO_CAUSE = "the port driver gives no cause"


def _call(what: str, name: str, *args: int) -> int:
    """Calls the library's NAME; BoardUnreachable when it returns its error
    value or the driver reports a fault afterwards (then an access of the
    call was lost although the library could not tell)."""
    with _library.LOCK:
        try:
            function = getattr(_library.library(), name)
        except OSError as error:
            raise BoardUnreachable(what, f"cannot load {_library.LIBRARY_NAME}: {error}") from None
        result = function(*args)
        fault = _library.driver_fault()
        failed = result < 0 if function.restype is ctypes.c_int else False
        if fault is not None or failed:
            raise BoardUnreachable(what, fault or _NO_CAUSE)
        return int(result)


def _read(what: str, name: str) -> int:
    return _call(what, name)


def _set(what: str, name: str, *args: int) -> None:
    """A setter's arguments are checked before the call, so its status 0 can
    only mean that the driver is not bound."""
    with _library.LOCK:
        status = _call(what, name, *args)
        if status != 1:
            raise BoardUnreachable(what, _library.driver_fault() or _NO_CAUSE)


def _line(line: object, count: int, family: str) -> int:
    if not isinstance(line, int) or isinstance(line, bool):
        raise TypeError(f"{family} line is an int, not {type(line).__name__}")
    if not 1 <= line <= count:
        raise ValueError(f"{family} has lines 1 to {count}, not {line}")
    return line


class Lines(Generic[T]):
    """A numbered family of lines, numbered as on the board's labels:
    ``board.gpi[3]`` reads GPI 3, ``board.gpo[3] = True`` sets GPO 3 high.
    Every read goes to the board."""

    def __init__(self, family: str, prefix: str, count: int, setter: Optional[str],
                 to_python: Callable[[int], T], to_bit: Optional[Callable[[T], int]] = None) -> None:
        self._family = family
        self._prefix = prefix
        self._count = count
        self._setter = setter
        self._to_python = to_python
        self._to_bit = to_bit

    def __len__(self) -> int:
        return self._count

    def __getitem__(self, line: int) -> T:
        number = _line(line, self._count, self._family)
        return self._to_python(_read(f"reading {self._family} {number}", f"{self._prefix}_{number}"))

    def __setitem__(self, line: int, value: T) -> None:
        if self._setter is None or self._to_bit is None:
            raise TypeError(f"{self._family} is an input: it cannot be set")
        number = _line(line, self._count, self._family)
        bit = self._to_bit(value)
        _set(f"setting {self._family} {number}", f"{self._setter}_{number}", bit)

    def __iter__(self) -> Iterator[T]:
        """The lines' values, line 1 first."""
        return iter(self.read_all().values())

    def read_all(self) -> Dict[int, T]:
        """Every line, by its number."""
        return {line: self[line] for line in range(1, self._count + 1)}

    def __repr__(self) -> str:
        return f"<{self._family} lines 1-{self._count}>"


def _level_bit(value: bool) -> int:
    return check_bool(value, "a level")


def _direction_bit(value: Direction) -> int:
    if not isinstance(value, Direction):
        raise TypeError(f"a direction is a qdx5100.Direction, not {type(value).__name__}")
    return 1 if value is Direction.OUT else 0


class Watchdog:
    """The board's watchdog: once started, it resets the board unless
    ``kick()`` restarts its count within the time-out."""

    #: The time-outs the board offers.
    TIMEOUTS = WATCHDOG_TIMEOUTS

    def set_timeout(self, timeout: datetime.timedelta) -> None:
        """Sets the time-out, one of ``Watchdog.TIMEOUTS`` (1 s, 2 s, 4 s,
        ... 256 s)."""
        code = duration_code(timeout, WATCHDOG_TIMEOUTS, "the watchdog time-out")
        _set(f"setting the watchdog time-out to {format_duration(timeout)}", "WDT_Time_Setting", code)

    def start(self, timeout: Optional[datetime.timedelta] = None) -> None:
        """Starts the watchdog, with this time-out first when one is given."""
        if timeout is not None:
            self.set_timeout(timeout)
        _set("starting the watchdog", "WDT_Switch", 1)

    def stop(self) -> None:
        """Stops the watchdog."""
        _set("stopping the watchdog", "WDT_Switch", 0)

    def kick(self) -> None:
        """Restarts the watchdog's count."""
        _call("restarting the watchdog's count", "WDT_Clear_Timer")


class Board:
    """The QDX5100 board's I/O.

    ``with Board() as board:`` binds the port driver (raising
    BoardUnreachable with the driver's cause when it cannot) and releases it
    at the end; outputs and settings stay as they are. Every property reads
    the board afresh. Calls are serialised within the process.

    Errors: BoardUnreachable (the driver cannot be bound, or an access was
    lost: a setter never returns quietly when its write did not reach the
    board); ValueError or TypeError for an argument the board does not take,
    raised before any port access. After a lost access the driver may stay
    closed until it is bound anew: leave the ``with`` block (or ``close()``)
    and enter it again. Board objects share the process's one library:
    ``close()`` releases the driver for all of them, and the next call of
    any binds it again."""

    def __init__(self) -> None:
        self.gpi: Lines[bool] = Lines("GPI", "GPIO_ReadGPI", 8, None, bool)
        """GPI 1-8 levels (True high)."""
        self.gpo: Lines[bool] = Lines("GPO", "GPIO_ReadGPO", 8, "GPIO_SetGPO", bool, _level_bit)
        """GPO 1-8 levels (True high), read back and set."""
        self.direction: Lines[Direction] = Lines(
            "GPIO", "GPIO_ReadGPIO_Status", 8, "GPIO_SetGPIO_Status",
            lambda bit: Direction.OUT if bit else Direction.IN, _direction_bit)
        """Direction of GPIO lines 1-8."""
        self.mcu_gpi: Lines[bool] = Lines("MCU GPI", "MCU_GPIO_ReadGPI_Status", 2, None, bool)
        """Microcontroller GPI 1-2 levels."""
        self.mcu_gpo: Lines[bool] = Lines("MCU GPO", "MCU_GPIO_ReadGPO_Status", 2, "MCU_GPIO_SetGPO_Status",
                                          bool, _level_bit)
        """Microcontroller GPO 1-2 levels, read back and set."""
        self.watchdog = Watchdog()
        """The watchdog."""

    def __enter__(self) -> "Board":
        self.open()
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def open(self) -> None:
        """Binds the port driver now; BoardUnreachable with its cause when it
        cannot be bound."""
        if _call("cannot reach the board", "Library_Initial") != 1:
            raise BoardUnreachable("cannot reach the board", _library.driver_fault() or _NO_CAUSE)

    def close(self) -> None:
        """Releases the port driver; the next use binds it again."""
        with _library.LOCK:
            try:
                _library.library().Library_Release()
            except OSError:
                pass  # never loaded: nothing to release

    @staticmethod
    def library_version() -> str:
        """The C library's version, e.g. "1.9"."""
        major, minor = ctypes.c_int(), ctypes.c_int()
        with _library.LOCK:
            _library.library().Get_DLL_Version(ctypes.byref(major), ctypes.byref(minor))
        return f"{major.value}.{minor.value}"

    # Status bits.
    @property
    def panic(self) -> bool:
        """True while the event button's PANIC latch holds an event."""
        return bool(_read("reading the PANIC latch", "MCU_GPIO_ReadPANIC_Status"))

    def clear_panic(self) -> None:
        """Clears the PANIC latch."""
        _set("clearing the PANIC latch", "MCU_GPIO_PANIC_Status_Clear")

    @property
    def ignition(self) -> bool:
        """True while the ignition is on."""
        return bool(_read("reading the ignition", "LED_Control_GetIgnition"))

    @property
    def battery_ok(self) -> bool:
        """True while the car battery is OK, False at low voltage."""
        return bool(_read("reading the car battery", "Car_Battery_GetStatus"))

    @property
    def can_link(self) -> bool:
        """True while the CAN (OBDII) module has a data link."""
        return bool(_read("reading the CAN data link", "CANbus_Read_Data_link_detect"))

    # Switches.
    def switch(self, which: Switch, on: bool) -> None:
        """Sets one of the board's switches: ``board.switch(Switch.GPS_POWER,
        True)``. The board cannot read them back."""
        if not isinstance(which, Switch):
            raise TypeError(f"a switch is a qdx5100.Switch, not {type(which).__name__}")
        bit = check_bool(on, "a switch state")
        _set(f"switching {which.name} {'on' if bit else 'off'}", which.value, bit)

    def select_sim_card(self, card: SimCard) -> None:
        """Switches the modem to this SIM card; never through the external
        card together with card 2 on the way."""
        if not isinstance(card, SimCard):
            raise TypeError(f"a SIM card is a qdx5100.SimCard, not {type(card).__name__}")
        external, card_2 = card.value
        if external:
            _set("choosing the SIM card slot", "SIM_CARD_Switch", card_2)
        _set("choosing the SIM card source", "SIM_CARD_Switch_Internal_or_External", external)
        if not external:
            _set("choosing the SIM card slot", "SIM_CARD_Switch", card_2)

    # Settings kept across power-off; each call holds the caller for 500 ms.
    def set_power_on_delay(self, enabled: bool, delay: datetime.timedelta) -> None:
        """Power-on delay: on or off, and its time, one of POWER_ON_DELAYS
        (10 s to 1 h). Both are stored; the board cannot read them back."""
        bit = check_bool(enabled, "the power-on delay state")
        code = duration_code(delay, POWER_ON_DELAYS, "the power-on delay")
        _set("setting the power-on delay", "Power_On_Delay_Setting", bit, code)

    def set_power_off_delay(self, enabled: bool, delay: datetime.timedelta) -> None:
        """Power-off delay: on or off, and its time, one of POWER_OFF_DELAYS
        (20 s to 18 h)."""
        bit = check_bool(enabled, "the power-off delay state")
        code = duration_code(delay, POWER_OFF_DELAYS, "the power-off delay")
        _set("setting the power-off delay", "Power_Off_Delay_Setting", bit, code)

    def set_wake_on_rtc(self, enabled: bool, at: datetime.time) -> None:
        """Wake-up by the RTC alarm: on or off, and its time of day, whole
        minutes without a time zone."""
        bit = check_bool(enabled, "the RTC wake-up state")
        if not isinstance(at, datetime.time):
            raise TypeError(f"the wake-up time is a datetime.time, not {type(at).__name__}")
        if at.second or at.microsecond or at.tzinfo is not None:
            raise ValueError(f"the wake-up time is whole minutes without a time zone, not {at.isoformat()}")
        _set("setting the wake-up by RTC alarm", "Wake_On_RTC_Switch_Setting", bit, at.hour, at.minute)

    def set_wake_on_wireless_wan(self, enabled: bool) -> None:
        """Wake-up by the wireless WAN module."""
        bit = check_bool(enabled, "the wireless WAN wake-up state")
        _set("setting the wake-up by wireless WAN", "Wake_On_Wireless_WAN_Switch", bit)

    # Input voltage.
    @property
    def voltage_mode(self) -> VoltageMode:
        """The input-voltage mode of the board's jumpers."""
        return voltage_mode(_read("reading the input-voltage mode", "Voltage_Get"))

    def set_thresholds(self, thresholds: Thresholds) -> None:
        """Selects the under-voltage thresholds. They must belong to the
        board's mode, which is read first: thresholds of the other mode, or
        any in the wide-range mode, raise ValueError and nothing is written."""
        if not isinstance(thresholds, Thresholds):
            raise TypeError(f"thresholds are a qdx5100.Thresholds, not {type(thresholds).__name__}")
        mode = self.voltage_mode
        if thresholds.mode is not mode:
            raise ValueError(f"the board is in the {mode.value} mode; {thresholds.name} belong to the "
                             f"{thresholds.mode.value} mode")
        _set("selecting the under-voltage thresholds", "Voltage_Select_Setting", thresholds.code)

    def measure_voltage(self) -> float:
        """Measures the input voltage in volts; takes 50 ms."""
        return _read("measuring the input voltage", "Voltage_Get_Value") / 1000.0

    def status(self, measure: bool = False) -> Dict[str, Union[str, float, List[str]]]:
        """Everything the board can be read for, in qdx5100-io's words:
        ``{"gpi": ["high", "low", ...], "ignition": "on", ...}``; the voltage
        only when ``measure``."""
        def levels(lines: Lines[bool]) -> List[str]:
            return ["high" if level else "low" for level in lines.read_all().values()]

        report: Dict[str, Union[str, float, List[str]]] = {
            "direction": [d.value for d in self.direction.read_all().values()],
            "gpi": levels(self.gpi),
            "gpo": levels(self.gpo),
            "mcu_gpi": levels(self.mcu_gpi),
            "mcu_gpo": levels(self.mcu_gpo),
            "panic": "recorded" if self.panic else "clear",
            "ignition": "on" if self.ignition else "off",
            "battery": "ok" if self.battery_ok else "low",
            "can_link": "up" if self.can_link else "down",
            "voltage_mode": self.voltage_mode.value,
        }
        if measure:
            report["voltage"] = self.measure_voltage()
        return report

    # Events.
    def watch(self, interval: datetime.timedelta = _watch.DEFAULT_INTERVAL,
              initial: bool = False) -> Iterator[_watch.Event]:
        """Iterates over changes of the inputs (GPI, MCU GPI, PANIC, ignition,
        car battery, CAN link), reading them every ``interval``; with
        ``initial`` first every input's present state. Never ends by itself:
        break out of the loop. BoardUnreachable ends it when a read fails.

            for event in board.watch():
                print(event.input, event.state)
        """
        return _watch.watch(self, interval, initial)

    def watch_async(self, interval: datetime.timedelta = _watch.DEFAULT_INTERVAL,
                    initial: bool = False) -> AsyncIterator[_watch.Event]:
        """The same as ``watch`` for asyncio: ``async for event in
        board.watch_async(): ...``."""
        return _watch.watch_async(self, interval, initial)
