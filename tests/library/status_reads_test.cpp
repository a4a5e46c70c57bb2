// Bit readers and the PANIC clear.
#include "board_fixture.h"

#include <climits>

using namespace qdx;

namespace {

// bit counts from 0, so the reader whose name ends in 1 usually has bit 0, but the MCU inputs
// start at bit 4.
struct Reader {
    const char *name;
    int (*read)(void);
    Port port;
    int bit;
};

// The expected place of each reader's bit, stated independently of the library. A new reader needs
// only a row here; its name must be unique because it becomes the test's name.
const Reader readers[] = {
    {"GPIO_ReadGPI_1", GPIO_ReadGPI_1, REG_GPI, 0},
    {"GPIO_ReadGPI_2", GPIO_ReadGPI_2, REG_GPI, 1},
    {"GPIO_ReadGPI_3", GPIO_ReadGPI_3, REG_GPI, 2},
    {"GPIO_ReadGPI_4", GPIO_ReadGPI_4, REG_GPI, 3},
    {"GPIO_ReadGPI_5", GPIO_ReadGPI_5, REG_GPI, 4},
    {"GPIO_ReadGPI_6", GPIO_ReadGPI_6, REG_GPI, 5},
    {"GPIO_ReadGPI_7", GPIO_ReadGPI_7, REG_GPI, 6},
    {"GPIO_ReadGPI_8", GPIO_ReadGPI_8, REG_GPI, 7},
    {"GPIO_ReadGPO_1", GPIO_ReadGPO_1, REG_GPO, 0},
    {"GPIO_ReadGPO_2", GPIO_ReadGPO_2, REG_GPO, 1},
    {"GPIO_ReadGPO_3", GPIO_ReadGPO_3, REG_GPO, 2},
    {"GPIO_ReadGPO_4", GPIO_ReadGPO_4, REG_GPO, 3},
    {"GPIO_ReadGPO_5", GPIO_ReadGPO_5, REG_GPO, 4},
    {"GPIO_ReadGPO_6", GPIO_ReadGPO_6, REG_GPO, 5},
    {"GPIO_ReadGPO_7", GPIO_ReadGPO_7, REG_GPO, 6},
    {"GPIO_ReadGPO_8", GPIO_ReadGPO_8, REG_GPO, 7},
    {"GPIO_ReadGPIO_Status_1", GPIO_ReadGPIO_Status_1, REG_GPIO_DIR, 0},
    {"GPIO_ReadGPIO_Status_2", GPIO_ReadGPIO_Status_2, REG_GPIO_DIR, 1},
    {"GPIO_ReadGPIO_Status_3", GPIO_ReadGPIO_Status_3, REG_GPIO_DIR, 2},
    {"GPIO_ReadGPIO_Status_4", GPIO_ReadGPIO_Status_4, REG_GPIO_DIR, 3},
    {"GPIO_ReadGPIO_Status_5", GPIO_ReadGPIO_Status_5, REG_GPIO_DIR, 4},
    {"GPIO_ReadGPIO_Status_6", GPIO_ReadGPIO_Status_6, REG_GPIO_DIR, 5},
    {"GPIO_ReadGPIO_Status_7", GPIO_ReadGPIO_Status_7, REG_GPIO_DIR, 6},
    {"GPIO_ReadGPIO_Status_8", GPIO_ReadGPIO_Status_8, REG_GPIO_DIR, 7},
    {"MCU_GPIO_ReadGPO_Status_1", MCU_GPIO_ReadGPO_Status_1, REG_MCU_GPIO, 0},
    {"MCU_GPIO_ReadGPO_Status_2", MCU_GPIO_ReadGPO_Status_2, REG_MCU_GPIO, 1},
    {"MCU_GPIO_ReadGPI_Status_1", MCU_GPIO_ReadGPI_Status_1, REG_MCU_GPIO, 4},
    {"MCU_GPIO_ReadGPI_Status_2", MCU_GPIO_ReadGPI_Status_2, REG_MCU_GPIO, 5},
    {"MCU_GPIO_ReadPANIC_Status", MCU_GPIO_ReadPANIC_Status, REG_MCU_GPIO, 7},
    {"LED_Control_GetIgnition", LED_Control_GetIgnition, REG_STATUS, 2},
    {"Car_Battery_GetStatus", Car_Battery_GetStatus, REG_STATUS, 3},
    {"CANbus_Read_Data_link_detect", CANbus_Read_Data_link_detect, REG_CAN, 4},
};

class StatusRead : public BoardTest, public ::testing::WithParamInterface<Reader> {};

} // namespace

// Sets the bit alone, then every bit except it. For bit 2 the port holds 0x04 and then 0xFB, so a
// reader that looks at a neighbouring bit or inverts the result fails.
TEST_P(StatusRead, ReturnsItsOwnBitFromOneFreshRead)
{
    const Reader &r = GetParam();
    const auto bit = static_cast<unsigned char>(1u << r.bit);
    // Upper bits of the driver's 16-bit result mean nothing.
    Recording_Set_Read_Noise(0xFF00);
    Bind();

    Recording_Set_Port(r.port, bit);
    EXPECT_EQ(r.read(), 1);
    // The complement is computed as an int, so the cast cuts it back to a byte.
    Recording_Set_Port(r.port, static_cast<unsigned char>(~bit));
    EXPECT_EQ(r.read(), 0);
    // Two calls must give exactly two reads, which rules out a cached value and extra accesses.
    // The trace holds the bare byte, so the noise does not appear in the expected values.
    EXPECT_EQ(Trace(), (std::vector<Access>{R(r.port, bit), R(r.port, 0xFF & ~bit)}));
}

// The port is filled with ones so that a real read would return 1. The error value -1 stays
// distinct from both bit states.
TEST_P(StatusRead, ReturnsMinusOneWithoutAccessWhenTheDriverIsClosed)
{
    Recording_Set_Driver_Open(0);
    Recording_Set_Port(GetParam().port, 0xFF);
    EXPECT_EQ(GetParam().read(), -1);
    EXPECT_TRUE(Trace().empty());
}

INSTANTIATE_TEST_SUITE_P(AllReaders, StatusRead, ::testing::ValuesIn(readers),
                         [](const auto &info) { return std::string(info.param.name); });

class PanicLatch : public BoardTest {};

// Five readers share this register; with only bit 7 set, the other four must return 0.
TEST_F(PanicLatch, ReadersOfTheMcuRegisterSeeOnlyTheirBit)
{
    Recording_Set_Port(REG_MCU_GPIO, 0x80);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), 1);
    EXPECT_EQ(MCU_GPIO_ReadGPO_Status_1(), 0);
    EXPECT_EQ(MCU_GPIO_ReadGPO_Status_2(), 0);
    EXPECT_EQ(MCU_GPIO_ReadGPI_Status_1(), 0);
    EXPECT_EQ(MCU_GPIO_ReadGPI_Status_2(), 0);
}

// The clear is a read followed by a write with bit 7 masked off: 0xB3 becomes 0x33. With the bit
// already clear, 0x33 is still written back unchanged.
TEST_F(PanicLatch, ClearWritesBitSevenAsZeroAndKeepsTheRest)
{
    // Only the first entry spells out std::pair; the type of the list is deduced from it.
    for (auto [before, after] : {std::pair{0xB3, 0x33}, {0x80, 0x00}, {0x33, 0x33}}) {
        // The trace is compared as a whole, so each round has to start with an empty one.
        Recording_Reset();
        Recording_Set_Port(REG_MCU_GPIO, static_cast<unsigned char>(before));
        EXPECT_EQ(MCU_GPIO_PANIC_Status_Clear(), 1);
        EXPECT_EQ(Trace(), (std::vector<Access>{R(REG_MCU_GPIO, before), W(REG_MCU_GPIO, after)}));
    }
}

// A closed driver gives 0 here, unlike the readers, which return -1.
TEST_F(PanicLatch, ClearFailsWithoutAccessWhenTheDriverIsClosed)
{
    Recording_Set_Driver_Open(0);
    EXPECT_EQ(MCU_GPIO_PANIC_Status_Clear(), 0);
    EXPECT_TRUE(Trace().empty());
}
