/*
 * Starts child processes for a test and collects their exit status and output. The environment is
 * put together anew at each start, with the test's entries replacing inherited ones, so a change
 * to environment_ reaches only children started after it. Every child gets a number that names its
 * output files in the temporary folder; they can be read while it runs, and Finish() reads them
 * whole once it has ended.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char **environ;

namespace {

std::string Read_File(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Inherited_Board_Choice(const std::string &entry)
{
    // These are prefixes. The "=" limits the first to exactly that variable, while the other two
    // cover whole families of names. Dropping them keeps the caller's shell from choosing the
    // board for a test.
    for (const char *name : {"LD_LIBRARY_PATH=", "QDX_RECORDING_", "QDX5100_SIM_"}) {
        if (entry.rfind(name, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

std::ostream &operator<<(std::ostream &out, const Run_Result &result)
{
    return out << "exit " << result.status << "\n--- stdout\n" << result.out << "--- stderr\n" << result.err;
}

void Tool_Test::SetUp()
{
    std::string name = (std::filesystem::temp_directory_path() / "qdx5100-io-test-XXXXXX").string();
    // mkdtemp() writes the real name over the six X's, so the string is modified in place and
    // copied to folder_ only afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    trace_file_ = folder_ / "trace";
}

void Tool_Test::TearDown()
{
    std::error_code ignored;
    // The overload with an error code does not throw for a file it cannot delete, so cleanup
    // cannot fail a test that passed.
    std::filesystem::remove_all(folder_, ignored);
}

void Tool_Test::Use_Driver_Folder(const std::string &folder)
{
    environment_["LD_LIBRARY_PATH"] = folder;
}

std::vector<std::string> Tool_Test::Environment() const
{
    std::vector<std::string> entries;
    for (char **entry = environ; *entry; ++entry) {
        const std::string inherited = *entry;
        // The name is the part before "=", so "TZ=UTC0" is looked up as "TZ". Keeping both entries
        // would leave it to the child which one counts.
        const bool overridden = environment_.count(inherited.substr(0, inherited.find('='))) != 0;
        if (!Inherited_Board_Choice(inherited) && !overridden)
            entries.push_back(inherited);
    }
    for (const auto &[name, value] : environment_)
        entries.push_back(name + "=" + value);
    return entries;
}

std::filesystem::path Tool_Test::Output(const Child &child, const char *stream) const
{
    return folder_ / (std::string(stream) + "-" + std::to_string(child.number));
}

Tool_Test::Child Tool_Test::Start_Program(const std::string &program, const std::vector<std::string> &args,
                                          int stdout_fd)
{
    Child child;
    // The number goes up even when the start fails, so no two children share the files "out-0",
    // "out-1" and so on.
    child.number = children_++;
    const std::string out = Output(child, "out").string();
    const std::string err = Output(child, "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With a descriptor given, no "out" file is made, and Finish() returns an empty `out`.
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char *> argv = {const_cast<char *>(program.c_str())};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    // envp only points into these strings, so they need a named variable that outlives the spawn
    // call.
    const std::vector<std::string> environment = Environment();
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    // posix_spawn() returns the error number instead of setting errno, and it does not search
    // PATH.
    const int error = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "cannot start " << program << ": " << std::strerror(error);
    if (error != 0)
        child.pid = -1;
    return child;
}

Run_Result Tool_Test::Finish(const Child &child)
{
    Run_Result result;
    // This must come before the wait: waitpid() with -1 would collect any other child of the test.
    if (child.pid < 0)
        return result;
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = Read_File(Output(child, "out"));
    result.err = Read_File(Output(child, "err"));
    return result;
}

std::vector<std::string> Tool_Test::Trace() const
{
    std::vector<std::string> lines;
    // A trace file that does not exist gives an empty list, the result for a child that touched no
    // port.
    std::ifstream in(trace_file_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Tool_Test::Trace_Writes() const
{
    std::vector<std::string> writes;
    for (const std::string &line : Trace()) {
        if (line.rfind("W ", 0) == 0)
            writes.push_back(line);
    }
    return writes;
}

void Recording_Test::SetUp()
{
    Tool_Test::SetUp();
    Use_Driver_Folder(QDX_RECORDING_DIR);
    environment_["QDX_RECORDING_TRACE"] = trace_file_.string();
}

std::string Without_Late_Rounds(const std::string &err)
{
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        // Each kept line gets its newline back, so a last line without one gains it.
        if (line.rfind("qdx5100-io: the watchdog's count was restarted ", 0) != 0)
            kept += line + "\n";
    }
    return kept;
}
