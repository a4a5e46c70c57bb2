// Runs a program of the build as a child process, with the test's
// environment, and collects its exit status and output.
#ifndef QDX5100_TESTS_CHILD_PROCESS_H
#define QDX5100_TESTS_CHILD_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
using Child = std::intptr_t; // the process's HANDLE
#else
#include <sys/types.h>
using Child = pid_t;
#endif

struct Child_Result {
    int status; // exit code, or 128 + signal number on POSIX
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments and waits for it.
Child_Result Run_Child(const std::vector<std::string> &argv);

// Starts argv[0] with its output discarded; Wait_Child gives its status.
Child Start_Child(const std::vector<std::string> &argv);
int Wait_Child(Child child);

#endif
