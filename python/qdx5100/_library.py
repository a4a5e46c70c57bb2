"""The C library QDX5100_IO through ctypes, and its port driver's cause.

The library is found the way a C program linked against it finds it: by its
soname, through the dynamic loader (its cache, LD_LIBRARY_PATH). It loads
its port driver by bare file name, so whatever puts the simulated driver in
front for C programs (``qdx5100-sim run``) does the same here.

The library is not thread-safe; every call goes through ``LOCK``.
"""
from __future__ import annotations

import ctypes
import os
import sys
import threading
from typing import Optional

if sys.platform == "win32":
    LIBRARY_NAME = "QDX5100_IO.dll"
    DRIVER_NAME = "inpoutx64.dll"
else:
    LIBRARY_NAME = "libQDX5100_IO.so.1"
    DRIVER_NAME = "libinpoutx64.so"

LOCK = threading.RLock()

_library: Optional[ctypes.CDLL] = None


def _declare(library: ctypes.CDLL) -> None:
    """Gives every function its C signature: ctypes would take the setters'
    unsigned byte status for an int, and pass the RTC bytes as ints."""
    byte_status = ctypes.c_ubyte
    for name in _SETTERS_OF_ONE_INT:
        function = getattr(library, name)
        function.restype = byte_status
        function.argtypes = [ctypes.c_int]
    for name in ("Power_On_Delay_Setting", "Power_Off_Delay_Setting"):
        function = getattr(library, name)
        function.restype = byte_status
        function.argtypes = [ctypes.c_int, ctypes.c_int]
    library.Wake_On_RTC_Switch_Setting.restype = byte_status
    library.Wake_On_RTC_Switch_Setting.argtypes = [ctypes.c_int, ctypes.c_ubyte, ctypes.c_ubyte]
    for name in ("MCU_GPIO_PANIC_Status_Clear", "WDT_Clear_Timer"):
        getattr(library, name).restype = byte_status
        getattr(library, name).argtypes = []
    library.Library_Release.restype = None
    library.Get_DLL_Version.restype = None
    library.Get_DLL_Version.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    # The reads and Library_Initial return int and take nothing.


_SETTERS_OF_ONE_INT = (
    [f"GPIO_SetGPO_{n}" for n in range(1, 9)]
    + [f"GPIO_SetGPIO_Status_{n}" for n in range(1, 9)]
    + [f"MCU_GPIO_SetGPO_Status_{n}" for n in (1, 2)]
    + [
        "Module_Wireless_LAN_Switch",
        "EXTERNAL_12V_Power",
        "Bypass_Car_Battery_Power",
        "SIM_CARD_Switch_Internal_or_External",
        "SIM_CARD_Switch",
        "Module_Wireless_LAN_DIS3_L_Switch",
        "Module_USB_RCon_Power_Switch",
        "Module_USB_FCon_Power_Switch",
        "Module_GPS_Power_Switch",
        "CANbus_Reset",
        "CANbus_Power_Reset",
        "WDT_Switch",
        "WDT_Time_Setting",
        "Wake_On_Wireless_WAN_Switch",
        "Voltage_Select_Setting",
    ]
)


def library() -> ctypes.CDLL:
    """The loaded library; loads it on first use.

    Raises OSError (from the loader) when it is not installed."""
    global _library
    with LOCK:
        if _library is None:
            loaded = ctypes.CDLL(LIBRARY_NAME)
            _declare(loaded)
            _library = loaded
        return _library


_FaultEntry = ctypes.CFUNCTYPE(ctypes.c_char_p)


class _Loader:
    """dlopen, dlsym and dlclose of the process (glibc has them in libc),
    declared once: asking the driver after every call must be cheap."""

    def __init__(self) -> None:
        process = ctypes.CDLL(None)
        self.dlopen = process.dlopen
        self.dlopen.restype = ctypes.c_void_p
        self.dlopen.argtypes = [ctypes.c_char_p, ctypes.c_int]
        self.dlsym = process.dlsym
        self.dlsym.restype = ctypes.c_void_p
        self.dlsym.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.dlclose = process.dlclose
        self.dlclose.argtypes = [ctypes.c_void_p]


_loader: Optional[_Loader] = None


def driver_fault() -> Optional[str]:
    """Why the port driver cannot be used, or None when it reports no fault.

    Asks the driver the library has loaded (its optional entry
    Port_Driver_Fault) and loads none itself."""
    global _loader
    if sys.platform == "win32":
        module = ctypes.windll.kernel32.GetModuleHandleW(DRIVER_NAME)  # no new reference
        if not module:
            return f"no port driver loaded: {DRIVER_NAME} not found"
        try:
            entry = ctypes.CDLL(DRIVER_NAME, handle=module).Port_Driver_Fault
        except AttributeError:
            return None
        entry.restype = ctypes.c_char_p
        found = entry()
        return found.decode(errors="replace") if found else None
    if _loader is None:
        _loader = _Loader()
    handle = _loader.dlopen(DRIVER_NAME.encode(), os.RTLD_LAZY | os.RTLD_NOLOAD)
    if not handle:
        return f"no port driver loaded: {DRIVER_NAME} not found"
    try:
        address = _loader.dlsym(handle, b"Port_Driver_Fault")
        fault = _FaultEntry(address)() if address else None
        return fault.decode(errors="replace") if fault else None
    finally:
        # Give back the reference taken above: the library's own keeps the
        # driver loaded, and Library_Release must still unload it.
        _loader.dlclose(handle)
