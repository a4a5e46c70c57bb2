// Test fixture for the simulated board: every test gets a board file of its
// own in a fresh folder, named to the driver and the control tool through
// QDX5100_SIM_STATE.
#ifndef QDX5100_TESTS_SIM_FIXTURE_H
#define QDX5100_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board_file.h"

#ifdef _WIN32
#include <process.h>

#include <cstring>
#include <random>

// The few POSIX calls the tests use, on Windows. _putenv_s changes the
// variable for this process's C runtime, its DLLs and its children alike.
inline int setenv(const char *name, const char *value, int)
{
    return _putenv_s(name, value);
}
inline int unsetenv(const char *name) { return _putenv_s(name, ""); }

// Replaces the closing "XXXXXX" of `pattern` until it names a new folder.
inline char *mkdtemp(char *pattern)
{
    const size_t end = std::strlen(pattern);
    std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(_getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = end - 6; i < end; ++i)
            pattern[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        std::error_code error;
        if (std::filesystem::create_directory(pattern, error))
            return pattern;
    }
    return nullptr;
}
#endif

// The first line of `text` that holds `name`, empty if none does.
inline std::string Line_Of(const std::string &text, const std::string &name)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(name) != std::string::npos)
            return line;
    return {};
}

class SimBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qdx5100-sim-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        state_ = folder_ + "/board.state";
        setenv("QDX5100_SIM_STATE", state_.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("QDX5100_SIM_STATE");
        std::filesystem::remove_all(folder_);
    }

    // The board as the file holds it now.
    qdx::sim::Board Stored_Board() const
    {
        qdx::sim::Board board;
        std::string error;
        EXPECT_TRUE(qdx::sim::Board_File(state_).Access([&](qdx::sim::Board &b) { board = b; }, error))
            << error;
        return board;
    }

    // Changes the board in the file, as another process would.
    template <typename Change> void Change_Board(Change change) const
    {
        std::string error;
        ASSERT_TRUE(qdx::sim::Board_File(state_).Access(change, error)) << error;
    }

    std::string Read_State() const
    {
        std::ifstream file(state_, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void Write_State(const std::string &text) const
    {
        std::ofstream(state_, std::ios::binary) << text;
    }

    std::string folder_;
    std::string state_;
};

#endif
