// Runs a program of the build as a child process, with the test's
// environment, and collects its exit status and output.
#ifndef QDX5100_TESTS_CHILD_PROCESS_H
#define QDX5100_TESTS_CHILD_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

struct Child_Result {
    int status; // exit code, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments and waits for it.
Child_Result Run_Child(const std::vector<std::string> &argv);

// Starts argv[0] with its output discarded; Wait_Child gives its status.
pid_t Start_Child(const std::vector<std::string> &argv);
int Wait_Child(pid_t child);

#endif
