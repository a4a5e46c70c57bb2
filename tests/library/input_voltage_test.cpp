// Input-voltage mode, threshold select and measurement.
#include "board_fixture.h"

using namespace qdx;

// These tests preset the CMOS byte or the converter registers, make one call and compare the
// complete trace, so an extra, missing or reordered access fails as well. None calls Bind(); the
// exports bind the driver themselves.
class InputVoltage : public BoardTest {};

TEST_F(InputVoltage, ModeIsBitsTwoAndThreeOfTheCmosByte)
{
    // 0x04 is 0100 in binary, so bits 3 and 2 read 01 and the mode is 1. 0xF3 sets every bit
    // except those two and must still give 0.
    for (auto [stored, mode] : {std::pair{0x04, 1}, {0x08, 2}, {0x0C, 3}, {0xF3, 0}, {0xFF, 3}}) {
        Recording_Set_Cmos(CMOS_VOLTAGE, static_cast<unsigned char>(stored));
        Recording_Clear_Trace();
        EXPECT_EQ(Voltage_Get(), mode) << stored;
        EXPECT_EQ(Trace(), (std::vector<Access>{W(CMOS_INDEX_PORT, CMOS_VOLTAGE),
                                                R(CMOS_DATA_PORT, stored)}));
    }
}

TEST_F(InputVoltage, SelectReplacesOnlyTheThresholdBits)
{
    struct Case {
        int code;
        Byte before;
        Byte after;
    };
    // Code 2 on 0xFF clears the low two bits to 0xFC and puts in 10, giving 0xFE. Code 0 on 0x0F
    // leaves 0x0C, with the mode bits untouched.
    for (const Case c : {Case{2, 0xFF, 0xFE}, Case{2, 0x00, 0x02}, Case{3, 0xFF, 0xFF}, Case{0, 0x0F, 0x0C}}) {
        Recording_Set_Cmos(CMOS_VOLTAGE, c.before);
        // Read before the trace is cleared, so its own accesses stay out of the comparison.
        const int mode = Voltage_Get();
        Recording_Clear_Trace();
        EXPECT_EQ(Voltage_Select_Setting(c.code), 1);
        EXPECT_EQ(Trace(), (std::vector<Access>{W(CMOS_INDEX_PORT, CMOS_VOLTAGE),
                                                R(CMOS_DATA_PORT, c.before),
                                                W(CMOS_INDEX_PORT, CMOS_VOLTAGE),
                                                W(CMOS_DATA_PORT, c.after)}));
        EXPECT_EQ(Voltage_Get(), mode);
    }
}

TEST_F(InputVoltage, SelectRejectsCodesOutsideZeroToThree)
{
    // 256 would become 0, a valid code, if it were cut to a byte before the range check. The byte
    // is read even for a rejected code, but nothing is written to the data port.
    for (int code : {4, -1, 256}) {
        Recording_Set_Cmos(CMOS_VOLTAGE, 0x09);
        Recording_Clear_Trace();
        EXPECT_EQ(Voltage_Select_Setting(code), 0);
        EXPECT_EQ(Trace(), (std::vector<Access>{W(CMOS_INDEX_PORT, CMOS_VOLTAGE),
                                                R(CMOS_DATA_PORT, 0x09)}));
    }
}

TEST_F(InputVoltage, MeasurementStartsWaitsAndReadsLowThenHigh)
{
    struct Case {
        Byte control_before, control_written, low, high;
        int millivolts;
    };
    // The two bytes form one count worth 100 mV: 0x1234 is 4660, giving 466000, and 0x0078 is 120,
    // giving 12000. Starting sets bit 0 of the control register and keeps the rest, so 0x80
    // becomes 0x81.
    for (const Case c : {Case{0x80, 0x81, 0x34, 0x12, 466000}, Case{0x01, 0x01, 0xFF, 0xFF, 6553500},
                         Case{0x00, 0x01, 0x00, 0x00, 0}, Case{0x00, 0x01, 0x78, 0x00, 12000}}) {
        Recording_Reset();
        Recording_Set_Port(REG_ADC_CTRL, c.control_before);
        Recording_Set_Port(REG_ADC_LOW, c.low);
        Recording_Set_Port(REG_ADC_HIGH, c.high);
        // The noise lies wholly above the low eight bits, so neither the control byte written back
        // nor the result may change because of it.
        Recording_Set_Read_Noise(0xFF00);

        EXPECT_EQ(Voltage_Get_Value(), c.millivolts);
        EXPECT_EQ(Trace(), (std::vector<Access>{R(REG_ADC_CTRL, c.control_before),
                                                W(REG_ADC_CTRL, c.control_written),
                                                R(REG_ADC_LOW, c.low), R(REG_ADC_HIGH, c.high)}));
        // Entry 1 is the start write and entry 2 the read of the low byte, so the wait must lie
        // between them.
        EXPECT_GE(Millis_Between(1, 2), 50.0);
    }
}

TEST_F(InputVoltage, ClosedDriverGivesErrorValuesWithoutAccess)
{
    Recording_Set_Driver_Open(0);
    EXPECT_EQ(Voltage_Get(), -1);
    EXPECT_EQ(Voltage_Select_Setting(1), 0);
    EXPECT_EQ(Voltage_Get_Value(), -1);
    EXPECT_TRUE(Trace().empty());
}
