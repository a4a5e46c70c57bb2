// Binding of the driver: lazy, retried, released once.
#include "board_fixture.h"

using namespace qdx;

// The number of open queries stands for the number of binding attempts. SetUp() releases the
// library and resets the recorder, so each test starts unbound with a count of zero.
class Lifecycle : public BoardTest {};

TEST_F(Lifecycle, AnExportBindsTheDriverByItself)
{
    Recording_Set_Port(REG_GPI, 0x01);
    EXPECT_EQ(GPIO_ReadGPI_1(), 1);
    EXPECT_EQ(Recording_Open_Queries(), 1);
    EXPECT_EQ(Trace(), (std::vector<Access>{R(REG_GPI, 0x01)}));
}

TEST_F(Lifecycle, InitialAfterSuccessAsksTheDriverNoMore)
{
    EXPECT_EQ(Library_Initial(), 1);
    EXPECT_EQ(Library_Initial(), 1);
    GPIO_ReadGPI_1();
    EXPECT_EQ(Recording_Open_Queries(), 1);
}

TEST_F(Lifecycle, ReleaseIsHarmlessTwiceAndBeforeAnyBinding)
{
    // SetUp() has already released the library, so both calls here meet an unbound one, while the
    // pair further down covers a bound library released twice.
    Library_Release();
    Library_Release();
    EXPECT_EQ(Recording_Open_Queries(), 0);
    EXPECT_EQ(Library_Initial(), 1);
    Library_Release();
    Library_Release();
    EXPECT_TRUE(Trace().empty());
}

TEST_F(Lifecycle, AfterReleaseTheNextCallBindsAgain)
{
    ASSERT_EQ(Library_Initial(), 1);
    Library_Release();
    EXPECT_EQ(GPIO_SetGPO_1(1), 1);
    // One query comes from Library_Initial and the second from the setter, which had to bind again
    // after the release.
    EXPECT_EQ(Recording_Open_Queries(), 2);
    EXPECT_EQ(Recording_Get_Port(REG_GPO), 0x01);
}

TEST_F(Lifecycle, AClosedDriverIsAskedAgainOnEveryCallAndNothingIsAccessed)
{
    Recording_Set_Driver_Open(0);
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    EXPECT_EQ(WDT_Clear_Timer(), 0);
    EXPECT_EQ(Voltage_Get(), -1);
    // One query for each of the five calls above: a failed attempt is not remembered, which is
    // what lets a later call succeed without any reset.
    EXPECT_EQ(Recording_Open_Queries(), 5);
    EXPECT_TRUE(Trace().empty());

    // Once the driver opens, the next call works without Library_Initial.
    Recording_Set_Driver_Open(1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 1);
    EXPECT_EQ(Recording_Get_Port(REG_GPO), 0x01);
}

TEST_F(Lifecycle, VersionIsStoredWithoutTheDriverAndNullIsSkipped)
{
    Recording_Set_Driver_Open(0);
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 9);

    // Both variables already hold the right numbers, so each is spoiled first to show that the
    // call really stores the one it was given.
    minor = -7;
    Get_DLL_Version(nullptr, &minor);
    EXPECT_EQ(minor, 9);
    major = -7;
    Get_DLL_Version(&major, nullptr);
    EXPECT_EQ(major, 1);
    Get_DLL_Version(nullptr, nullptr);
    EXPECT_EQ(Recording_Open_Queries(), 0);
}

TEST_F(Lifecycle, AReleaseBetweenTwoAccessesBindsAgainAtTheNext)
{
    // Released right after the register half of a mirrored update: the CMOS
    // half's first access binds again and the call completes.
    Recording_Set_Write_Hook([](unsigned short port, unsigned short) {
        if (port == REG_POWER_CTRL)
            Library_Release();
    });
    EXPECT_EQ(Wake_On_Wireless_WAN_Switch(1), 1);
    Recording_Set_Write_Hook(nullptr);

    // The first binding serves the register half and the second everything after the release. Bit
    // 4 set in both copies and 0x55 as the last commit byte show that the call ran to its end.
    EXPECT_EQ(Recording_Open_Queries(), 2);
    EXPECT_EQ(Recording_Get_Port(REG_POWER_CTRL), 0x10);
    EXPECT_EQ(Recording_Get_Cmos(CMOS_WAKE), 0x10);
    EXPECT_EQ(Recording_Get_Port(REG_COMMIT), 0x55);
}
