/*
 * Keeps one simulated board in a state file in the test's folder and polls what running children
 * have written. SetUp() puts the state and trace paths into the environment before the first
 * simulator run, so children started later work on that same board. The waits re-read a child's
 * output file until a condition holds or ten seconds pass.
 */
#include "sim_board.h"

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string Read_File(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside and renamed over, as the simulator itself replaces it.
void Replace_File(const std::string &path, const std::string &text)
{
    const std::string temporary = path + ".test";
    std::ofstream(temporary) << text;
    std::filesystem::rename(temporary, path);
}

} // namespace

void Sim_Board::SetUp()
{
    Tool_Test::SetUp();
    Use_Driver_Folder(QDX_SIM_DRIVER_DIR);
    state_file_ = (folder_ / "board.state").string();
    environment_["QDX5100_SIM_STATE"] = state_file_;
    environment_["QDX5100_SIM_TRACE"] = trace_file_.string();
    Sim({"reset"});
}

void Sim_Board::Sim(const std::vector<std::string> &args)
{
    const Run_Result result = Run_Program(QDX_SIM_PROGRAM, args);
    ASSERT_EQ(result.status, 0) << result;
}

std::vector<std::string> Sim_Board::Lines(const Child &child) const
{
    std::vector<std::string> lines;
    std::ifstream in(Output(child, "out"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Sim_Board::Wait_For(const std::function<bool()> &done)
{
    const auto start = std::chrono::steady_clock::now();
    // The condition is asked before the clock, so one that already holds returns without a sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > 10s)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool Sim_Board::Wait_For_Lines(const Child &child, size_t count)
{
    return Wait_For([&] { return Lines(child).size() >= count; });
}

bool Sim_Board::Wait_For_Line(const Child &child, const std::string &text)
{
    return Wait_For([&] {
        for (const std::string &line : Lines(child)) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    });
}

Run_Result Sim_Board::Finish_By_Itself(const Child &child)
{
    const bool ended = Wait_For([&] {
        siginfo_t info{};
        // WNOWAIT leaves the ended child to be collected by Finish(). With WNOHANG, waitid() also
        // returns 0 while the child still runs, and si_pid then stays 0, hence the comparison.
        return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == child.pid;
    });
    if (!ended) {
        ADD_FAILURE() << "the child did not end by itself";
        // Without the kill, Finish() would block for as long as the child runs.
        kill(child.pid, SIGKILL);
    }
    return Finish(child);
}

void Sim_Board::Damage_Board()
{
    // The good content is held only in memory, so this must come before the overwrite for
    // Repair_Board() to have something to restore.
    saved_state_ = Read_File(state_file_);
    Replace_File(state_file_, "this is not a board\n");
}

void Sim_Board::Repair_Board()
{
    Replace_File(state_file_, saved_state_);
}
