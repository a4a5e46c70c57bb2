"""Every family from Python to the simulated board and back."""
from __future__ import annotations

import datetime

import pytest

from qdx5100 import Direction, SimCard, Switch, Thresholds, VoltageMode

LEVEL = {True: "high", False: "low"}


@pytest.mark.parametrize("family, register, word", [
    ("gpo", "REG_GPO", LEVEL),
    ("direction", "REG_GPIO_DIR", {Direction.OUT: "out", Direction.IN: "in"}),
])
def test_outputs_are_set_read_back_and_stored_by_line_number(sim, board, family, register, word):
    lines = getattr(board, family)
    on, off = list(word)
    for line in range(1, 9):
        lines[line] = on
        assert lines[line] == on
        assert f"{line}:{word[on]}" in sim.line(register)
        # Each line is its own bit: its neighbours are untouched.
        assert sim.line(register).count(f":{word[on]}") == line
    lines[3] = off
    assert lines[3] == off and f"3:{word[off]}" in sim.line(register)


def test_mcu_outputs_keep_the_panic_latch(sim, board):
    sim("press")
    for line in (1, 2):
        board.mcu_gpo[line] = True
        assert board.mcu_gpo[line] is True
    assert "GPO 1:high 2:high" in sim.line("REG_MCU_GPIO")
    assert board.panic is True
    board.mcu_gpo[1] = False
    assert board.mcu_gpo.read_all() == {1: False, 2: True}


@pytest.mark.parametrize("command, family, line", [("gpi", "gpi", n) for n in (1, 5, 8)] +
                         [("mcu-gpi", "mcu_gpi", n) for n in (1, 2)])
def test_inputs_read_the_level_the_world_sets(sim, board, command, family, line):
    lines = getattr(board, family)
    assert lines[line] is False
    sim(command, str(line), "high")
    assert lines[line] is True
    assert [n for n, level in lines.read_all().items() if level] == [line]


@pytest.mark.parametrize("command, value, attribute, expected", [
    (["ignition", "off"], None, "ignition", False),
    (["ignition", "on"], None, "ignition", True),
    (["battery", "low"], None, "battery_ok", False),
    (["can-link", "on"], None, "can_link", True),
    (["press"], None, "panic", True),
])
def test_status_bits(sim, board, command, value, attribute, expected):
    sim(*command)
    assert getattr(board, attribute) is expected


def test_panic_clears(sim, board):
    sim("press")
    board.clear_panic()
    assert board.panic is False
    assert "PANIC clear" in sim.line("REG_MCU_GPIO")


@pytest.mark.parametrize("switch, shown", [
    (Switch.WIRELESS_LAN, "wireless LAN on"),
    (Switch.WIRELESS_LAN_DIS3, "WLAN DIS3_L enabled"),
    (Switch.EXTERNAL_12V, "external 12 V on"),
    (Switch.BYPASS_CAR_BATTERY, "car-battery bypass on"),
    (Switch.USB_RCON_POWER, "USB RCon on"),
    (Switch.USB_FCON_POWER, "USB FCon on"),
    (Switch.GPS_POWER, "GPS on"),
    (Switch.CAN_RESET, "reset on"),
    (Switch.CAN_POWER_RESET, "power reset on"),
])
def test_switches(sim, board, switch, shown):
    board.switch(switch, True)
    assert shown in sim.show()
    board.switch(switch, False)
    assert shown not in sim.show()


@pytest.mark.parametrize("card, shown", [
    (SimCard.EXTERNAL, "external SIM card 1"),
    (SimCard.INTERNAL_2, "internal SIM card 2"),
    (SimCard.INTERNAL_1, "internal SIM card 1"),
])
def test_sim_card_never_passes_through_external_with_card_2(sim, board, card, shown):
    board.select_sim_card(SimCard.INTERNAL_2)
    board.select_sim_card(card)
    assert shown in sim.line("REG_POWER_CTRL")
    # REG_POWER_CTRL bits: external source 0x20, card 2 0x40 (as the trace
    # shows each write): never both.
    writes = [int(line.split()[2], 16) for line in sim.trace() if line.startswith("W 0x0EE6")]
    assert writes and all(value & 0x60 != 0x60 for value in writes)


def test_watchdog(sim, board):
    board.watchdog.start(datetime.timedelta(seconds=16))
    assert "watchdog enabled, time-out code 4 (16 s)" in sim.line("REG_WDT")
    sim.clear_trace()
    board.watchdog.kick()
    assert sim.trace() == ["R 0x0EE5 0x0014"]
    board.watchdog.set_timeout(datetime.timedelta(seconds=256))
    board.watchdog.stop()
    assert "watchdog stopped, time-out code 8 (256 s)" in sim.line("REG_WDT")


def test_persistent_settings_reach_register_and_cmos(sim, board):
    board.set_power_on_delay(True, datetime.timedelta(minutes=5))
    board.set_power_off_delay(False, datetime.timedelta(hours=18))
    board.set_wake_on_rtc(True, datetime.time(7, 30))
    board.set_wake_on_wireless_wan(True)
    for register in ("REG_DELAY", "CMOS_DELAY"):
        assert "power-on delay on (5 min), power-off delay off (18 h)" in sim.line(register)
    for register in ("REG_RTC_HOUR", "CMOS_RTC_HOUR"):
        assert "wake-up time 07:30" in sim.line(register)
    assert "wake on wireless WAN on, wake on RTC on" in sim.line("CMOS_WAKE")
    assert "settings         committed" in sim.show()


@pytest.mark.parametrize("jumpers, mode", [("0", VoltageMode.WIDE_RANGE), ("1", VoltageMode.WIDE_RANGE),
                                           ("2", VoltageMode.V24), ("3", VoltageMode.V12)])
def test_voltage_mode(sim, board, jumpers, mode):
    sim("voltage-mode", jumpers)
    assert board.voltage_mode is mode


def test_thresholds_of_the_boards_mode(sim, board):
    sim("voltage-mode", "3")
    board.set_thresholds(Thresholds.V12_12_5_11_0)
    assert "under-voltage thresholds code 2" in sim.line("CMOS_VOLTAGE")
    assert (Thresholds.V12_12_5_11_0.upper, Thresholds.V12_12_5_11_0.lower) == (12.5, 11.0)


@pytest.mark.parametrize("volts", ["0.0", "13.5", "60.0"])
def test_measure_voltage(sim, board, volts):
    sim("voltage", volts)
    assert board.measure_voltage() == pytest.approx(float(volts))
