// status --format openmetrics: the board's state for Prometheus, as gauges
// in the text exposition format that the node exporter's textfile collector
// reads; with only gauges and the closing "# EOF" it is OpenMetrics as well.
//
// Names follow the keys of `status --json` (qdx5100_gpi{line="3"} for
// "gpi":{"3":...}), values are 1/0 for the two words of each input, and
// qdx5100_up says whether the board answered at all, so that an alert can
// tell "ignition off" from "board gone".
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "privilege.h"
#include "readings.h"

namespace qdx::tool {
namespace {

struct Family {
    const char *key; // of status --json
    const char *help;
};

const Family FAMILIES[] = {
    {"direction", "Direction of GPIO line: 1 output (GPO), 0 input (GPI)"},
    {"gpi", "Level of input GPI line: 1 high, 0 low"},
    {"gpo", "Level of output GPO line as read back: 1 high, 0 low"},
    {"mcu_gpi", "Level of microcontroller input line: 1 high, 0 low"},
    {"mcu_gpo", "Level of microcontroller output line: 1 high, 0 low"},
    {"panic", "PANIC (event button) latch: 1 an event is recorded, 0 clear"},
    {"ignition", "Ignition: 1 on, 0 off"},
    {"battery", "Car battery: 1 ok, 0 low"},
    {"can_link", "CAN (OBDII) data link: 1 up, 0 down"},
    {"voltage_mode", "Input-voltage mode of the board: 1 for its mode, 0 for the others"},
    {"voltage", "Measured input voltage in volts"},
};

const char *VOLTAGE_MODES[] = {"9V-36V", "24V", "12V"};

std::string Name(const std::string &key)
{
    return "qdx5100_" + key + (key == "voltage" ? "_volts" : "");
}

std::string Header(const std::string &name, const char *help)
{
    return "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n";
}

std::string Up(bool up)
{
    return Header("qdx5100_up", "1 when the board answered, 0 when it could not be reached") + "qdx5100_up " +
           (up ? "1" : "0") + "\n";
}

// 1 for the first word of each input (high, out, recorded, on, ok, up).
const char *Value_Of(const std::string &word)
{
    static const std::map<std::string, const char *> values = {
        {"high", "1"}, {"low", "0"},      {"out", "1"}, {"in", "0"},  {"recorded", "1"}, {"clear", "0"},
        {"on", "1"},   {"off", "0"},      {"ok", "1"},  {"up", "1"},  {"down", "0"}};
    const auto found = values.find(word);
    return found == values.end() ? "NaN" : found->second;
}

std::string Exposition(const Report &status)
{
    std::string text = Up(true);
    for (const Family &family : FAMILIES) {
        const std::string name = Name(family.key);
        std::string samples;
        for (const Report::Entry &entry : status.Entries()) {
            if (entry.group == family.key) {
                samples += name + "{line=\"" + entry.key + "\"} " + Value_Of(entry.text) + "\n";
            } else if (entry.group.empty() && entry.key == family.key) {
                if (entry.key == "voltage_mode") {
                    for (const char *mode : VOLTAGE_MODES)
                        samples += name + "{mode=\"" + mode + "\"} " + (entry.text == mode ? "1" : "0") + "\n";
                } else if (entry.key == "voltage") {
                    samples += name + " " + entry.json + "\n";
                } else {
                    samples += name + " " + Value_Of(entry.text) + "\n";
                }
            }
        }
        if (!samples.empty())
            text += Header(name, family.help) + samples;
    }
    return text;
}

// Removes the temporary files (path.XXXXXX) that a run killed between
// creating and renaming one left behind. Only those a minute old: a run
// that overlaps this one may be writing its own.
void Remove_Leftovers(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    const time_t minute_ago = std::time(nullptr) - 60;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st{};
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid() && st.st_mtime < minute_ago)
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

// Replaces `path` in one step: a reader sees the old file or the new one,
// never a part. The temporary name does not end in .prom, so the textfile
// collector skips it.
void Write_Atomically(const std::string &path, const std::string &text)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        throw Output_Error("cannot write " + path + ": " + std::strerror(errno));
    const char *data = text.data();
    size_t left = text.size();
    bool written = fchmod(fd, 0644) == 0;
    while (written && left > 0) {
        const ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        data += written ? n : 0;
        left -= written ? static_cast<size_t>(n) : 0;
    }
    written = written && fsync(fd) == 0;
    const int error = errno;
    written = close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int cause = written ? errno : error;
        unlink(temporary.c_str());
        throw Output_Error("cannot write " + path + ": " + std::strerror(cause));
    }
}

void Publish(const std::string &text, const std::string &output)
{
    if (output.empty())
        std::fputs((text + "# EOF\n").c_str(), stdout);
    else {
        Write_Atomically(output, text + "# EOF\n");
        Remove_Leftovers(output);
    }
}

// An unreachable board is published too, but never with the privilege the
// program was started with: it is given up before anything is written.
void Publish_Down(const std::string &output)
{
    const std::string failure = Drop_Capabilities();
    if (!failure.empty())
        throw Board_Error("cannot give up its capabilities: " + failure);
    Publish(Up(false), output);
}

} // namespace

Action Prepare_Openmetrics(const Invocation &invocation)
{
    if (invocation.Has(Option::Json))
        throw Usage_Error("--json and --format openmetrics ask for two formats; give one");
    const bool measure = invocation.Has(Option::Measure);
    const std::string output = invocation.Has(Option::Output) ? invocation.Required(Option::Output) : "";
    if (invocation.Has(Option::Output) && output.empty())
        throw Usage_Error("--output needs a file name");

    // Unlike other commands, this one binds the driver itself: a board that
    // cannot be reached is a state to publish (qdx5100_up 0), and the run
    // still ends with status 1 and the cause.
    try {
        Connect();
    } catch (const Board_Error &) {
        Publish_Down(output);
        throw;
    }
    return [measure, output](Report &) {
        Report status;
        try {
            Add_Status(status, measure);
            Check_Driver_Fault("reading the status");
        } catch (const Board_Error &) {
            Publish_Down(output);
            throw;
        }
        Publish(Exposition(status), output);
    };
}

} // namespace qdx::tool
