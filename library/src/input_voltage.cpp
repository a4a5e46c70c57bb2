// Input voltage: the mode and the under-voltage threshold select in CMOS, and
// the measurement through the ADC registers.
#include "QDX5100_IO.h"
#include "cmos.h"
#include "platform.h"
#include "port_access.h"

using namespace qdx;

int Voltage_Get(void)
{
    Byte stored = 0;
    if (!CMOS_Read_Byte(CMOS_VOLTAGE, stored))
        return -1;
    return VOLTAGE_MODE.get(stored);
}

unsigned char Voltage_Select_Setting(int code)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    Byte stored = 0;
    if (!CMOS_Read_Byte(CMOS_VOLTAGE, stored) || !Is_Code(code, VOLTAGE_THRESHOLD.max()))
        return 0;
    // The mode bits go back as read: the library never changes the mode.
    return CMOS_Write_Byte(CMOS_VOLTAGE, VOLTAGE_THRESHOLD.put(stored, code));
}

int Voltage_Get_Value(void)
{
    // Another measurement started in the wait would mix its bytes with ours.
    const Board_Lock handshake(PORT_LOCK_HANDSHAKE);
    if (!Update_Register_Field(REG_ADC_CTRL, ADC_START, 1, true))
        return -1;
    // The board is given a fixed time; the library does not poll for the end.
    platform::Sleep_Ms(ADC_WAIT_MS);
    const Board_Lock accesses(PORT_LOCK_ACCESSES);
    Byte low = 0;
    Byte high = 0;
    if (!Port_Read(REG_ADC_LOW, low) || !Port_Read(REG_ADC_HIGH, high))
        return -1;
    return (high * 256 + low) * ADC_MILLIVOLTS_PER_COUNT;
}
