// The board as QDX5100_IO sees it: the I/O register block at ports 0xED1 to
// 0xEEF, the CMOS bytes behind ports 0x70/0x71, and every bit and field the
// library touches. The library, the simulated board and the tests all take
// the map from here.
#ifndef QDX5100_REGISTER_MAP_H
#define QDX5100_REGISTER_MAP_H

#include <array>
#include <cstdint>

namespace qdx {

using Port = std::uint16_t;
using Byte = std::uint8_t;

// A field of an 8-bit register or CMOS byte: `width` bits from bit `shift` up.
struct Field {
    std::uint8_t shift;
    std::uint8_t width = 1;

    constexpr Byte mask() const { return static_cast<Byte>(((1u << width) - 1u) << shift); }
    constexpr int max() const { return static_cast<int>((1u << width) - 1u); }
    constexpr int get(Byte byte) const { return (byte & mask()) >> shift; }
    constexpr Byte put(Byte byte, int value) const
    {
        return static_cast<Byte>((byte & ~mask()) | ((static_cast<unsigned>(value) << shift) & mask()));
    }
};

// Bit n-1 of a register for line n = 1..8.
constexpr Field line_bit(int n) { return Field{static_cast<std::uint8_t>(n - 1)}; }

// ---- I/O registers -------------------------------------------------------

constexpr Port REG_GPI = 0xED1;          // GPI 1..8 levels, 1 = high
constexpr Port REG_GPO = 0xED2;          // GPO 1..8 levels, 1 = high
constexpr Port REG_ADC_CTRL = 0xED5;     // input-voltage measurement start
constexpr Port REG_GPIO_DIR = 0xED6;     // GPIO 1..8 direction, 1 = output
constexpr Port REG_MODULE_POWER = 0xED7; // module power and disable lines
constexpr Port REG_MCU_GPIO = 0xED8;     // MCU GPO/GPI lines, PANIC latch
constexpr Port REG_ADC_LOW = 0xEDA;      // measured voltage, low byte
constexpr Port REG_ADC_HIGH = 0xEDB;     // measured voltage, high byte
constexpr Port REG_STATUS = 0xEE0;       // ignition and car battery
constexpr Port REG_WDT = 0xEE5;          // watchdog; reading restarts the count
constexpr Port REG_POWER_CTRL = 0xEE6;   // power outputs, wake-up, SIM
constexpr Port REG_DELAY = 0xEE7;        // power-on and power-off delays
constexpr Port REG_COMMIT = 0xEE9;       // settings commit handshake
constexpr Port REG_CAN = 0xEEA;          // CAN (OBDII) module
constexpr Port REG_RTC_HOUR = 0xEEE;     // RTC wake-up hour, written whole
constexpr Port REG_RTC_MINUTE = 0xEEF;   // RTC wake-up minute, written whole

constexpr std::array<Port, 16> REGISTER_PORTS = {
    REG_GPI,   REG_GPO,        REG_ADC_CTRL, REG_GPIO_DIR, REG_MODULE_POWER, REG_MCU_GPIO,
    REG_ADC_LOW, REG_ADC_HIGH, REG_STATUS,   REG_WDT,      REG_POWER_CTRL,   REG_DELAY,
    REG_COMMIT, REG_CAN,       REG_RTC_HOUR, REG_RTC_MINUTE,
};

// REG_ADC_CTRL
constexpr Field ADC_START{0};
// REG_ADC_LOW / REG_ADC_HIGH hold a 16-bit count of 0.1 V.
constexpr int ADC_MILLIVOLTS_PER_COUNT = 100;
constexpr unsigned ADC_WAIT_MS = 50;

// REG_MODULE_POWER, 1 = enabled
constexpr Field MODULE_WLAN_DIS3_L{4};
constexpr Field MODULE_USB_RCON_POWER{5};
constexpr Field MODULE_USB_FCON_POWER{6};
constexpr Field MODULE_GPS_POWER{7};

// REG_MCU_GPIO
constexpr Field MCU_GPO_1{0};
constexpr Field MCU_GPO_2{1};
constexpr Field MCU_GPI_1{4};
constexpr Field MCU_GPI_2{5};
constexpr Field MCU_PANIC{7}; // latch, cleared by writing 0

// REG_STATUS
constexpr Field STATUS_IGNITION{2};    // 1 = on
constexpr Field STATUS_CAR_BATTERY{3}; // 1 = OK, 0 = low voltage

// REG_WDT
constexpr Field WDT_TIME_CODE{0, 4}; // code n = 2^n seconds
constexpr int WDT_TIME_CODE_MAX = 8;
constexpr Field WDT_ENABLE{4};

// REG_POWER_CTRL
constexpr Field POWER_WLAN{1};
constexpr Field POWER_EXTERNAL_12V{2};
constexpr Field POWER_BYPASS_CAR_BATTERY{3};
constexpr Field POWER_WAKE_WWAN{4};
constexpr Field POWER_WAKE_RTC{5};
constexpr Field POWER_SIM_EXTERNAL{6}; // 0 = internal, 1 = external
constexpr Field POWER_SIM_SLOT{7};     // 0 = SIM card 1, 1 = SIM card 2

// REG_DELAY (and CMOS_DELAY, same layout)
constexpr Field DELAY_OFF_CODE{0, 3};
constexpr Field DELAY_ON_CODE{3, 3};
constexpr Field DELAY_OFF_ENABLE{6};
constexpr Field DELAY_ON_ENABLE{7};

// REG_COMMIT
constexpr Byte COMMIT_FIRST = 0xAA;
constexpr Byte COMMIT_SECOND = 0x55;
constexpr unsigned COMMIT_WAIT_MS = 500;

// REG_CAN
constexpr Field CAN_RESET{1};       // 1 = reset
constexpr Field CAN_POWER_RESET{3}; // 1 = reset
constexpr Field CAN_DATA_LINK{4};   // 1 = data link

// ---- CMOS ---------------------------------------------------------------

constexpr Port CMOS_INDEX_PORT = 0x70;
constexpr Port CMOS_DATA_PORT = 0x71;

constexpr Byte CMOS_WAKE = 0x46;       // bits 4, 5 as in REG_POWER_CTRL
constexpr Byte CMOS_DELAY = 0x47;      // as REG_DELAY
constexpr Byte CMOS_VOLTAGE = 0x48;    // threshold select and input-voltage mode
constexpr Byte CMOS_RTC_HOUR = 0x4E;   // copy of REG_RTC_HOUR
constexpr Byte CMOS_RTC_MINUTE = 0x4F; // copy of REG_RTC_MINUTE

constexpr std::array<Byte, 5> CMOS_BYTES = {CMOS_WAKE, CMOS_DELAY, CMOS_VOLTAGE, CMOS_RTC_HOUR,
                                            CMOS_RTC_MINUTE};

// CMOS_VOLTAGE
constexpr Field VOLTAGE_THRESHOLD{0, 2}; // written by the library
constexpr Field VOLTAGE_MODE{2, 2};      // only read: 0/1 wide range, 2 24 V, 3 12 V

} // namespace qdx

#endif // QDX5100_REGISTER_MAP_H
