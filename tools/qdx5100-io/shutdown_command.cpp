/*
 * Splits a command string into words, checks that its program can run, starts it and later polls
 * or kills it. Split_Command makes the word list that the checking, showing and starting functions
 * take, and Start_Command makes the pid that Command_Ended and Stop_Command take. Bad input raises
 * Usage_Error, while a failed start comes back as -1 with a reason. Once Command_Ended has
 * returned true or Stop_Command has returned, the pid is no longer the caller's and must not be
 * passed to either again.
 */
#include "shutdown_command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "errors.h"

extern char **environ;

namespace qdx::tool {

std::vector<std::string> Split_Command(const std::string &command)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that quotes with nothing between them still make a word: a
    // '' b gives three words, the second one empty.
    bool in_word = false;
    char quote = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (quote == '"') {
            // A backslash before any other character stays in the word: "a\b" keeps all three
            // characters.
            if (c == '"')
                quote = 0;
            else if (c == '\\' && i + 1 < command.size() && (command[i + 1] == '"' || command[i + 1] == '\\'))
                word += command[++i];
            else
                word += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // After the first blank in_word is false, so a run of blanks adds no empty words.
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            in_word = true;
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '\\' && i + 1 < command.size())
                word += command[++i];
            else
                word += c;
        }
    }
    if (quote)
        throw Usage_Error(std::string("the shutdown command has an unclosed ") + quote);
    // The last word has no blank after it to push it.
    if (in_word)
        words.push_back(word);
    if (words.empty())
        throw Usage_Error("the shutdown command is empty");
    return words;
}

std::string Show_Command(const std::vector<std::string> &words)
{
    std::string shown;
    for (const std::string &word : words) {
        if (!shown.empty())
            shown += ' ';
        // An empty word has to be quoted too, or it would vanish from the message.
        if (!word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>*?()") == std::string::npos) {
            shown += word;
            continue;
        }
        shown += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one
        // and opens them again: it's becomes 'it'\''s'.
        for (const char c : word)
            shown += c == '\'' ? std::string("'\\''") : std::string(1, c);
        shown += '\'';
    }
    return shown;
}

namespace {

// 0 when `path` is an executable file, else the errno why not.
int Executable(const std::string &path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return errno;
    // Root may pass access() for a file that no one may execute.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return EACCES;
    // AT_EACCESS asks for the effective user, whose rights decide when the program is started.
    return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace

void Check_Runnable(const std::vector<std::string> &words)
{
    const std::string &program = words.at(0);
    // A name with a slash is a path and is not looked up in PATH.
    if (program.find('/') != std::string::npos) {
        if (const int error = Executable(program))
            throw Usage_Error("the shutdown command '" + program + "' cannot run: " + std::strerror(error));
        return;
    }
    // As posix_spawnp looks it up.
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/bin:/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry in PATH stands for the current directory.
        if (Executable((folder.empty() ? "." : folder) + "/" + program) == 0)
            return;
    }
    throw Usage_Error("the shutdown command '" + program + "' is not an executable program in PATH (" +
                      (path ? path : "/bin:/usr/bin") + ")");
}

void Stop_Command(pid_t pid)
{
    // The negative pid addresses the whole group, whose id is the pid because Start_Command asks
    // for group 0.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

pid_t Start_Command(const std::vector<std::string> &words, std::string &error)
{
    std::vector<char *> argv;
    // The pointers borrow from `words`, which must stay unchanged until the spawn call is done.
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);

    // The caller holds the stop signals; the command must not inherit that,
    // or it could not be stopped.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Nor the ignored SIGPIPE of the guard's log.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    // An attribute takes effect only if its flag is set here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (failed) {
        error = std::strerror(failed);
        return -1;
    }
    return pid;
}

bool Command_Ended(pid_t pid, std::string &outcome, bool &succeeded)
{
    int status = 0;
    pid_t ended = 0;
    do
        ended = waitpid(pid, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    // Still running: `outcome` and `succeeded` are left as they were.
    if (ended == 0)
        return false;
    succeeded = false;
    // For example when the process was already reaped.
    if (ended < 0)
        outcome = std::string("was lost: ") + std::strerror(errno);
    else if (WIFEXITED(status)) {
        succeeded = WEXITSTATUS(status) == 0;
        outcome = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else
        outcome = "was ended by signal " + std::to_string(WTERMSIG(status));
    return true;
}

} // namespace qdx::tool
