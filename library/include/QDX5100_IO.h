/*
 * QDX5100_IO - on-board I/O of the QDX5100 in-vehicle computer.
 *
 * A flat C interface of 75 functions that read and switch the board's inputs,
 * outputs, watchdog, power and wake-up settings. Every port access goes
 * through the port-I/O driver library ("libinpoutx64.so" on Linux,
 * "inpoutx64.dll" on Windows), which is loaded by bare file name on first use.
 *
 * Conventions shared by every function:
 *  - Binding of the driver is lazy and retried: no function needs
 *    Library_Initial() first, and while the driver cannot be bound every call
 *    tries again.
 *  - The library keeps no copy of the board's state; every call reads afresh.
 *  - The library never prints and never logs; it reports by result alone.
 *  - Calls are not thread-safe: callers serialise them.
 *
 * Result kinds:
 *  - Bit reads return 1 or 0, and -1 when the driver cannot be bound.
 *  - Setters return an unsigned byte status: 1 when everything asked for was
 *    written, 0 when the driver cannot be bound or an argument was rejected.
 *    A rejected argument leaves its field unchanged; the rest of the call
 *    still runs.
 */
#ifndef QDX5100_IO_H
#define QDX5100_IO_H

#if defined(_WIN32)
#  if defined(QDX5100_IO_BUILDING)
#    define QDX5100_IO_API __declspec(dllexport)
#  else
#    define QDX5100_IO_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QDX5100_IO_API __attribute__((visibility("default")))
#else
#  define QDX5100_IO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup QDX5100_IO_lifecycle Lifecycle and version
 * @{
 */

/**
 * @brief Binds the port-I/O driver now instead of on first use.
 * @return 1 when the library is ready (now or already), 0 when the driver
 *         library is missing, lacks an entry, or reports its driver closed.
 */
QDX5100_IO_API int Library_Initial(void);

/**
 * @brief Frees the driver library. Outputs and settings on the board stay as
 *        they are; the next call binds the driver again. Safe to call twice.
 */
QDX5100_IO_API void Library_Release(void);

/**
 * @brief Stores the library's version, 1.9. Needs no driver.
 * @param major receives 1; may be NULL, then nothing is stored there.
 * @param minor receives 9; may be NULL, then nothing is stored there.
 */
QDX5100_IO_API void Get_DLL_Version(int *major, int *minor);

/** @} */

/**
 * @defgroup QDX5100_IO_status Status and input reads
 * Each reader makes one fresh port read.
 * @return 1 when the bit is set (high, output, on, OK, event recorded,
 *         data link), 0 when it is clear, -1 when the driver cannot be bound.
 * @{
 */

/** @{ */
/** GPI n level: 1 high, 0 low. */
QDX5100_IO_API int GPIO_ReadGPI_1(void);
QDX5100_IO_API int GPIO_ReadGPI_2(void);
QDX5100_IO_API int GPIO_ReadGPI_3(void);
QDX5100_IO_API int GPIO_ReadGPI_4(void);
QDX5100_IO_API int GPIO_ReadGPI_5(void);
QDX5100_IO_API int GPIO_ReadGPI_6(void);
QDX5100_IO_API int GPIO_ReadGPI_7(void);
QDX5100_IO_API int GPIO_ReadGPI_8(void);
/** @} */

/** @{ */
/** GPO n output level as read back: 1 high, 0 low. */
QDX5100_IO_API int GPIO_ReadGPO_1(void);
QDX5100_IO_API int GPIO_ReadGPO_2(void);
QDX5100_IO_API int GPIO_ReadGPO_3(void);
QDX5100_IO_API int GPIO_ReadGPO_4(void);
QDX5100_IO_API int GPIO_ReadGPO_5(void);
QDX5100_IO_API int GPIO_ReadGPO_6(void);
QDX5100_IO_API int GPIO_ReadGPO_7(void);
QDX5100_IO_API int GPIO_ReadGPO_8(void);
/** @} */

/** @{ */
/** Direction of GPIO line n: 1 output (GPO), 0 input (GPI). */
QDX5100_IO_API int GPIO_ReadGPIO_Status_1(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_2(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_3(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_4(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_5(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_6(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_7(void);
QDX5100_IO_API int GPIO_ReadGPIO_Status_8(void);
/** @} */

/** @{ */
/** Microcontroller GPO n as read back, GPI n level: 1 high, 0 low. */
QDX5100_IO_API int MCU_GPIO_ReadGPO_Status_1(void);
QDX5100_IO_API int MCU_GPIO_ReadGPO_Status_2(void);
QDX5100_IO_API int MCU_GPIO_ReadGPI_Status_1(void);
QDX5100_IO_API int MCU_GPIO_ReadGPI_Status_2(void);
/** @} */

/** PANIC (event button) latch: 1 an event is recorded, 0 none. */
QDX5100_IO_API int MCU_GPIO_ReadPANIC_Status(void);

/** Ignition: 1 on, 0 off. */
QDX5100_IO_API int LED_Control_GetIgnition(void);

/** Car battery: 1 OK, 0 low voltage. */
QDX5100_IO_API int Car_Battery_GetStatus(void);

/** CAN (OBDII) module: 1 data link present, 0 no data transfer. */
QDX5100_IO_API int CANbus_Read_Data_link_detect(void);

/**
 * @brief Clears the PANIC latch; the MCU outputs keep their levels.
 * @return 1 after the write, 0 when the driver cannot be bound.
 */
QDX5100_IO_API unsigned char MCU_GPIO_PANIC_Status_Clear(void);

/** @} */

/**
 * @defgroup QDX5100_IO_switches Single-bit output switches
 * Each switch reads its register, changes one bit and writes the byte back;
 * every other bit goes back as read.
 * @param value 1 sets the bit (high, output, enabled, external SIM card,
 *              SIM card 2, reset requested), 0 clears it. Any other value is
 *              rejected: the register is read but not written.
 * @return 1 after the write, 0 when the driver cannot be bound or the value
 *         was rejected.
 * @{
 */

/** @{ */
/** GPO n output level: 1 high, 0 low. */
QDX5100_IO_API unsigned char GPIO_SetGPO_1(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_2(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_3(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_4(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_5(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_6(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_7(int value);
QDX5100_IO_API unsigned char GPIO_SetGPO_8(int value);
/** @} */

/** @{ */
/** Direction of GPIO line n: 1 output (GPO), 0 input (GPI). */
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_1(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_2(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_3(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_4(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_5(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_6(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_7(int value);
QDX5100_IO_API unsigned char GPIO_SetGPIO_Status_8(int value);
/** @} */

/** @{ */
/** Microcontroller GPO n: 1 high, 0 low. The PANIC latch is kept. */
QDX5100_IO_API unsigned char MCU_GPIO_SetGPO_Status_1(int value);
QDX5100_IO_API unsigned char MCU_GPIO_SetGPO_Status_2(int value);
/** @} */

/** Wireless LAN module (Mini-PCIe CN22): 1 enabled. */
QDX5100_IO_API unsigned char Module_Wireless_LAN_Switch(int value);
/** External +12 V output: 1 enabled. */
QDX5100_IO_API unsigned char EXTERNAL_12V_Power(int value);
/** Bypass of car-battery power: 1 enabled. */
QDX5100_IO_API unsigned char Bypass_Car_Battery_Power(int value);
/**
 * SIM card source: 1 external, 0 internal. The library accepts the external
 * SIM card together with SIM card 2; callers refuse that combination.
 */
QDX5100_IO_API unsigned char SIM_CARD_Switch_Internal_or_External(int value);
/** SIM card slot: 1 SIM card 2, 0 SIM card 1. */
QDX5100_IO_API unsigned char SIM_CARD_Switch(int value);
/** Disable line of the wireless LAN slot Mini-PCIe CN19: 1 enabled. */
QDX5100_IO_API unsigned char Module_Wireless_LAN_DIS3_L_Switch(int value);
/** Power of the USB connector RCon (No.13): 1 powered. */
QDX5100_IO_API unsigned char Module_USB_RCon_Power_Switch(int value);
/** Power of the USB connector FCon (No.5): 1 powered. */
QDX5100_IO_API unsigned char Module_USB_FCon_Power_Switch(int value);
/** GPS module power: 1 powered. */
QDX5100_IO_API unsigned char Module_GPS_Power_Switch(int value);
/** CAN module reset: 1 reset, 0 no reset. The library never clears it itself. */
QDX5100_IO_API unsigned char CANbus_Reset(int value);
/** CAN module power reset: 1 reset, 0 no reset. Never cleared by the library. */
QDX5100_IO_API unsigned char CANbus_Power_Reset(int value);

/** @} */

/**
 * @defgroup QDX5100_IO_watchdog Watchdog
 * Settings live in the watchdog register alone; nothing waits.
 * @{
 */

/**
 * @brief Starts (1) or stops (0) the watchdog.
 * @return 1 after the write, 0 when the driver cannot be bound or the value
 *         was rejected (any value but 0 and 1; the register is not written).
 */
QDX5100_IO_API unsigned char WDT_Switch(int enable);

/**
 * @brief Sets the time-out: code n means 2^n seconds, n = 0..8 (1 s to 256 s).
 * @return 1 after the write, 0 when the driver cannot be bound or the code
 *         was rejected (outside 0..8; the register is not written).
 */
QDX5100_IO_API unsigned char WDT_Time_Setting(int code);

/**
 * @brief Restarts the watchdog count by reading its register.
 * @return the byte read, 0 when the driver cannot be bound.
 */
QDX5100_IO_API unsigned char WDT_Clear_Timer(void);

/** @} */

/**
 * @defgroup QDX5100_IO_persistent Persistent power settings
 * Each setting is written to its live register and then to its CMOS copy,
 * and every call ends with the commit handshake, which holds the caller for
 * 500 ms. A rejected argument leaves its field unchanged in both copies; the
 * other arguments are still applied and the handshake still runs.
 * @return 1 when every argument was applied and committed, 0 when the driver
 *         cannot be bound or an argument was rejected.
 * @{
 */

/**
 * @brief Power-on delay.
 * @param enable 1 on, 0 off.
 * @param code 0..7: 10 s, 30 s, 1 min, 5 min, 10 min, 15 min, 30 min, 1 h.
 */
QDX5100_IO_API unsigned char Power_On_Delay_Setting(int enable, int code);

/**
 * @brief Power-off delay.
 * @param enable 1 on, 0 off.
 * @param code 0..7: 20 s, 1 min, 5 min, 10 min, 30 min, 1 h, 6 h, 18 h.
 */
QDX5100_IO_API unsigned char Power_Off_Delay_Setting(int enable, int code);

/**
 * @brief Wake-up by the RTC alarm, with its wake time.
 * @param enable 1 on, 0 off.
 * @param hour, minute plain binary bytes, written whatever @p enable is; the
 *        library does not limit their range.
 */
QDX5100_IO_API unsigned char Wake_On_RTC_Switch_Setting(int enable, unsigned char hour,
                                                        unsigned char minute);

/** @brief Wake-up by the wireless WAN module. @param enable 1 on, 0 off. */
QDX5100_IO_API unsigned char Wake_On_Wireless_WAN_Switch(int enable);

/** @} */

/**
 * @defgroup QDX5100_IO_voltage Input voltage
 * @{
 */

/**
 * @brief Input-voltage mode.
 * @return 0 or 1 wide range (9 V to 36 V), 2 the 24 V mode, 3 the 12 V mode;
 *         -1 when the driver cannot be bound.
 */
QDX5100_IO_API int Voltage_Get(void);

/**
 * @brief Selects the under-voltage thresholds for the current mode, code 0..3
 *        (24 V mode: 23/21, 24/22, 25/22, 25/23 V; 12 V mode: 11.5/10.5,
 *        12.0/11.0, 12.5/11.0, 12.5/11.5 V). Stored in CMOS; no commit.
 * @return 1 after the write, 0 when the driver cannot be bound or the code
 *         was rejected (outside 0..3; nothing is written).
 */
QDX5100_IO_API unsigned char Voltage_Select_Setting(int code);

/**
 * @brief Measures the input voltage; holds the caller for 50 ms.
 * @return millivolts, 0 to 6553500 in steps of 100; -1 when the driver
 *         cannot be bound.
 */
QDX5100_IO_API int Voltage_Get_Value(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* QDX5100_IO_H */
