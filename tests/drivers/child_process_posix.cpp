/*
 * Starts programs with posix_spawn, their output sent to descriptors of the caller's choice, and
 * turns the wait status into one number. Run_Child waits before it reads the temporary files, so
 * the output is complete. Each started child must be waited for once, which also reaps it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

extern char **environ;

namespace {

pid_t Spawn(const std::vector<std::string> &argv, int out, int err)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t child = -1;
    // The error comes back as the result, not in errno, and argv[0] is taken as a path without a
    // search of PATH.
    const int failed = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv[0]);
    return child;
}

std::string Contents(FILE *file)
{
    std::string text;
    // The child wrote through the same file offset, which now stands at the end.
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

} // namespace

Child_Result Run_Child(const std::vector<std::string> &argv)
{
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    const int status = Wait_Child(Spawn(argv, fileno(out), fileno(err)));
    return {status, Contents(out), Contents(err)};
}

Child Start_Child(const std::vector<std::string> &argv)
{
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = Spawn(argv, null, null);
    close(null);
    return child;
}

int Wait_Child(Child child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("lost a child process");
    }
    // A child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
