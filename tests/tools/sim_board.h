// The simulated board for tests of the long-running commands (watch, the
// ignition guard, the metrics): qdx5100-io and qdx5100-sim as child
// processes on one board in the test's folder, and waiting for what a
// running child prints.
#ifndef QDX5100_TESTS_SIM_BOARD_H
#define QDX5100_TESTS_SIM_BOARD_H

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tool_runner.h"

class Sim_Board : public Tool_Test {
protected:
    void SetUp() override;

    void Sim(const std::vector<std::string> &args);
    std::string Show() { return Run_Program(QDX_SIM_PROGRAM, {"show"}).out; }

    // The lines a child has printed on stdout so far.
    std::vector<std::string> Lines(const Child &child) const;
    // Waits up to 10 s for `done`; false if it never came.
    static bool Wait_For(const std::function<bool()> &done);
    // Waits for `child` to print at least `count` lines.
    bool Wait_For_Lines(const Child &child, size_t count);
    // Waits for a line of `child` that contains `text`.
    bool Wait_For_Line(const Child &child, const std::string &text);
    // Waits up to 10 s for the child to end on its own; kills it after that.
    Run_Result Finish_By_Itself(const Child &child);

    // Makes the board's file unreadable for the driver, and gives it back.
    void Damage_Board();
    void Repair_Board();

    std::string state_file_;
    std::string saved_state_;
};

#endif
