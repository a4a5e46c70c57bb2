// Several processes on one simulated board, and processes that die while
// they use it.
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "child_process.h"
#include "sim_fixture.h"

using namespace qdx;
using namespace qdx::sim;

using SimProcessesTest = SimBoardTest;

TEST_F(SimProcessesTest, TwoProcessesShareOneBoardWithoutLosingAccesses)
{
    // Each process works on a register of its own; an access that wrote back
    // a stale board would undo the other's change and fail its read-back.
    const Child outputs = Start_Child({SIM_CLIENT, "toggle-gpo", "1", "200"});
    const Child directions = Start_Child({SIM_CLIENT, "toggle-dir", "2", "200"});
    EXPECT_EQ(Wait_Child(outputs), 0);
    EXPECT_EQ(Wait_Child(directions), 0);
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x01);
    EXPECT_EQ(Stored_Board().reg(REG_GPIO_DIR), 0x02);
}

#ifndef _WIN32
// After fork the child has a lock of its own: one shared with the parent
// would let both change the board at once and undo each other's changes.
TEST_F(SimProcessesTest, ForkedProcessesShareOneBoardWithoutLosingAccesses)
{
    const Child_Result client = Run_Child({SIM_CLIENT, "fork-toggle", "3", "300"});
    EXPECT_EQ(client.status, 0) << client.err;
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x04 * (299 % 2));
    EXPECT_EQ(Stored_Board().reg(REG_GPIO_DIR), 0x04 * (299 % 2));
}
#endif

#ifndef _WIN32 // killed with SIGKILL
TEST_F(SimProcessesTest, ProcessKilledMidAccessLeavesAUsableBoard)
{
    for (int round = 0; round < 6; ++round) {
        const pid_t client = Start_Child({SIM_CLIENT, "toggle-gpo", "5", "1000000"});
        usleep(20000 + 7000 * round);
        kill(client, SIGKILL);
        EXPECT_EQ(Wait_Child(client), 128 + SIGKILL);
        const Byte gpo = Stored_Board().reg(REG_GPO);
        EXPECT_EQ(gpo & ~line_bit(5).mask(), 0) << round;
    }
}
#endif

TEST_F(SimProcessesTest, ProgramOnADamagedBoardIsToldWhy)
{
    Write_State("format 1\n");
    const Child_Result client = Run_Child({SIM_CLIENT, "set-gpo", "1", "1"});
    EXPECT_EQ(client.status, 1);
    EXPECT_EQ(client.err, "qdx5100 simulated board: " + state_ +
                              ": damaged board state: 'reg.0xED1' is missing; "
                              "'qdx5100-sim reset --force' replaces it with a fresh board\n");
    EXPECT_EQ(Read_State(), "format 1\n");
}
