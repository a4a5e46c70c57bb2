// Runs qdx5100-io as a child process, the way its users do, against a board
// chosen through the environment: the recording driver (a preset board and a
// trace of every port access) or the simulated board (a state file that
// outlives each process, set up with qdx5100-sim).
#ifndef QDX5100_TESTS_TOOL_RUNNER_H
#define QDX5100_TESTS_TOOL_RUNNER_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct Run_Result {
    int status = -1; // exit status, or -1 when the program did not exit
    std::string out;
    std::string err;
};

std::ostream &operator<<(std::ostream &out, const Run_Result &result);

// A keep-alive's stderr less its notes of late rounds, which a loaded
// machine may cause in any test that is not about them.
std::string Without_Late_Rounds(const std::string &err);

// A temporary folder and an environment for the child processes of one test.
class Tool_Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Child {
        pid_t pid = -1;
        int number = 0; // names its output files
    };

    // Starts `program` with `args`; Finish() waits for it. Its stdout goes
    // to `stdout_fd` when one is given (a pipe, /dev/full), else to a file.
    Child Start_Program(const std::string &program, const std::vector<std::string> &args, int stdout_fd = -1);
    Run_Result Finish(const Child &child);
    Run_Result Run_Program(const std::string &program, const std::vector<std::string> &args)
    {
        return Finish(Start_Program(program, args));
    }
    // The same for qdx5100-io.
    Child Start(const std::vector<std::string> &args, int stdout_fd = -1)
    {
        return Start_Program(QDX_IO_PROGRAM, args, stdout_fd);
    }
    Run_Result Run(const std::vector<std::string> &args) { return Run_Program(QDX_IO_PROGRAM, args); }

    // The port accesses traced so far, as "R 0x0ED2 0x005A" lines.
    std::vector<std::string> Trace() const;
    std::vector<std::string> Trace_Writes() const;

    // Board choice: the driver's folder first in LD_LIBRARY_PATH.
    void Use_Driver_Folder(const std::string &folder);

    // Where a child's "out" or "err" goes; readable while it runs.
    std::filesystem::path Output(const Child &child, const char *stream) const;

    std::filesystem::path folder_;
    std::filesystem::path trace_file_;
    std::map<std::string, std::string> environment_;

private:
    std::vector<std::string> Environment() const;
    int children_ = 0;
};

// The recording driver, with an empty board or a preset one.
class Recording_Test : public Tool_Test {
protected:
    void SetUp() override;
    // "0xED1=0xFE,cmos:0x48=0x08", as QDX_RECORDING_PRESET takes it.
    void Preset(const std::string &list) { environment_["QDX_RECORDING_PRESET"] = list; }
};

#endif
