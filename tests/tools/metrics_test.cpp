// status --format openmetrics against the real consumer: Debian's
// prometheus-node-exporter on a loopback port, its textfile collector
// pointed at the test's folder, scraped over HTTP.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "sim_board.h"

using namespace std::chrono_literals;

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Looks through the folders of PATH in order and then two fixed ones, and gives the first
// executable match. An empty result means not installed, which the test turns into a skip and not
// a failure.
std::string Find_Exporter()
{
    const char *path = std::getenv("PATH");
    // The system folders are added because a user's PATH often lacks /usr/sbin. With PATH unset
    // the list is ":/usr/bin:/usr/sbin", whose first entry is empty; the check below skips it, as
    // it would otherwise look in the root folder.
    std::stringstream folders(std::string(path ? path : "") + ":/usr/bin:/usr/sbin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string program = folder + "/prometheus-node-exporter";
        if (!folder.empty() && access(program.c_str(), X_OK) == 0)
            return program;
    }
    return "";
}

// A port nobody listens on now.
int Free_Port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the zeroed address is 0, so the kernel picks a free one, and getsockname() then
    // tells which. Once the socket is closed the port is only probably free, so the caller has to
    // be ready to try another.
    bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// The body of GET /metrics, or "" when nothing answers with 200.
std::string Scrape(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // HTTP/1.0 without keep-alive makes the server close the connection after its answer, so
        // reading until read() gives 0 collects the whole response and no length or chunk has to
        // be parsed.
        const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[8192];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                response.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    // The blank line ends the headers; the body starts 4 characters after it is found. A refused
    // connection leaves the response empty, so it fails the status check below and gives "".
    const auto body = response.find("\r\n\r\n");
    if (response.rfind("HTTP/1.0 200", 0) != 0 && response.rfind("HTTP/1.1 200", 0) != 0)
        return "";
    return body == std::string::npos ? "" : response.substr(body + 4);
}

// Every sample of the exposition: "name{labels}" to its value.
std::map<std::string, double> Samples(const std::string &exposition, const std::string &prefix)
{
    std::map<std::string, double> samples;
    std::istringstream lines(exposition);
    for (std::string line; std::getline(lines, line);) {
        // The prefix also drops the "# HELP" and "# TYPE" lines, since those start with '#'.
        if (line.rfind(prefix, 0) != 0)
            continue;
        // Split at the last space, as a label value may hold spaces itself: 'qdx5100_gpi{line="3"}
        // 1' becomes the key 'qdx5100_gpi{line="3"}' and the value 1. This relies on samples
        // without a timestamp, which would be taken for the value.
        const auto space = line.rfind(' ');
        samples[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
    }
    return samples;
}

} // namespace

class Metrics_Test : public Sim_Board {
protected:
    void SetUp() override
    {
        Sim_Board::SetUp();
        // A folder of its own inside the test's folder, so that the exporter reads nothing but
        // what is published here and the files in it can be counted.
        textfiles_ = folder_ / "textfile";
        std::filesystem::create_directory(textfiles_);
        prom_file_ = (textfiles_ / "qdx5100.prom").string();
    }

    // The metrics service's command, once.
    Run_Result Publish() { return Run({"status", "--format", "openmetrics", "--measure", "--output", prom_file_}); }

    std::filesystem::path textfiles_;
    // Target of --output. The textfile collector reads only names that end in .prom.
    std::string prom_file_;
};

// Sets inputs through the simulator and outputs through the tool, publishes once, and compares
// what the exporter serves with the full set of samples. The same exporter then keeps running
// while the board is taken away.
TEST_F(Metrics_Test, TheNodeExporterServesEveryValueOfTheBoard)
{
    const std::string exporter = Find_Exporter();
    if (exporter.empty())
        GTEST_SKIP() << "prometheus-node-exporter is not installed (scripts/install-deps.sh installs it)";

    for (const std::vector<std::string> &change :
         {std::vector<std::string>{"gpi", "3", "high"}, {"gpi", "8", "high"}, {"mcu-gpi", "2", "high"},
          {"ignition", "off"}, {"battery", "low"}, {"can-link", "on"}, {"press"}, {"voltage-mode", "3"},
          {"voltage", "11.8"}})
        Sim(change);
    for (const std::vector<std::string> &set :
         {std::vector<std::string>{"gpio", "dir", "set", "5", "out"}, {"gpo", "set", "5", "high"},
          {"mcu", "gpo", "set", "1", "high"}})
        ASSERT_EQ(Run(set).status, 0);
    const Run_Result published = Publish();
    ASSERT_EQ(published.status, 0) << published;
    EXPECT_THAT(published.out, IsEmpty());

    // Compared as a whole map, so a sample that is missing, extra or differently labelled fails as
    // well as a wrong value. The voltage mode is one sample per mode, with 1 for the current one:
    // mode 3 set above is 12V.
    std::map<std::string, double> expected = {
        {"qdx5100_up", 1},          {"qdx5100_panic", 1},
        {"qdx5100_ignition", 0},    {"qdx5100_battery", 0},
        {"qdx5100_can_link", 1},    {"qdx5100_voltage_volts", 11.8},
        {"qdx5100_voltage_mode{mode=\"9V-36V\"}", 0}, {"qdx5100_voltage_mode{mode=\"24V\"}", 0},
        {"qdx5100_voltage_mode{mode=\"12V\"}", 1},
    };
    for (int line = 1; line <= 8; ++line) {
        const std::string label = "{line=\"" + std::to_string(line) + "\"}";
        expected["qdx5100_direction" + label] = line == 5;
        expected["qdx5100_gpi" + label] = line == 3 || line == 8;
        expected["qdx5100_gpo" + label] = line == 5;
    }
    for (int line = 1; line <= 2; ++line) {
        const std::string label = "{line=\"" + std::to_string(line) + "\"}";
        expected["qdx5100_mcu_gpi" + label] = line == 2;
        expected["qdx5100_mcu_gpo" + label] = line == 1;
    }

    int port = 0;
    Child server;
    std::string scraped;
    // The free port may be taken between the look and the exporter's bind.
    for (int attempt = 0; attempt < 3 && scraped.empty(); ++attempt) {
        port = Free_Port();
        server = Start_Program(exporter, {"--web.listen-address=127.0.0.1:" + std::to_string(port),
                                          "--collector.disable-defaults", "--collector.textfile",
                                          "--collector.textfile.directory=" + textfiles_.string()});
        // The exporter needs a moment before it listens, so the scrape is repeated; the lambda
        // keeps the last body in `scraped`, which also ends the loop. A server that never answered
        // is ended before the next attempt, so `server` stays the only one to clean up.
        Wait_For([&] { return !(scraped = Scrape(port)).empty(); });
        if (scraped.empty()) {
            kill(server.pid, SIGTERM);
            Finish(server);
        }
    }
    ASSERT_FALSE(scraped.empty()) << "the exporter did not answer";

    EXPECT_EQ(Samples(scraped, "qdx5100_"), expected) << scraped;
    // The collector's own gauge is 1 when it could not read or parse a file, so 0 shows that the
    // exporter accepted the format.
    EXPECT_EQ(Samples(scraped, "node_textfile_scrape_error"),
              (std::map<std::string, double>{{"node_textfile_scrape_error", 0}}))
        << scraped;

    // The board gone: the same command publishes qdx5100_up 0 alone.
    Use_Driver_Folder(QDX_NO_DRIVER_DIR);
    const Run_Result unreachable = Publish();
    // The command reports the failure by its status and still replaces the file. Without that, the
    // exporter would go on serving the last good values as if they were current.
    EXPECT_EQ(unreachable.status, 1) << unreachable;
    EXPECT_THAT(unreachable.err, HasSubstr("cannot reach the board"));
    scraped = Scrape(port);
    EXPECT_EQ(Samples(scraped, "qdx5100_"), (std::map<std::string, double>{{"qdx5100_up", 0}})) << scraped;
    EXPECT_EQ(Samples(scraped, "node_textfile_scrape_error"),
              (std::map<std::string, double>{{"node_textfile_scrape_error", 0}}))
        << scraped;

    kill(server.pid, SIGTERM);
    Finish(server);
    // Only the published file is left: no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(textfiles_), {}), 1);
}

TEST_F(Metrics_Test, TemporaryFilesLeftByAKilledRunAreRemovedByTheNext)
{
    // A leftover goes only if its name is the output's name plus a dot and six characters, and it
    // is old enough. The ages of 5 s and 120 s lie on either side of the limit without pinning it.
    const struct {
        const char *name;
        std::chrono::seconds age;
        bool left;
    } files[] = {
        {"qdx5100.prom.a1B2c3", 120s, false}, // a killed run's
        {"qdx5100.prom.Zz9Yy8", 5s, true},    // may be an overlapping run's
        {"qdx5100.prom.old", 120s, true},     // not a temporary name
        {"other.prom.a1B2c3", 120s, true},
    };
    for (const auto &file : files) {
        std::ofstream(textfiles_ / file.name) << "qdx5100_up 1\n";
        // Set after the statement above has closed the file, since a later write would renew the
        // time. File times have a clock of their own, so now() must come from that one.
        std::filesystem::last_write_time(textfiles_ / file.name,
                                         std::filesystem::file_time_type::clock::now() - file.age);
    }
    const Run_Result result = Publish();
    ASSERT_EQ(result.status, 0) << result;
    for (const auto &file : files)
        EXPECT_EQ(std::filesystem::exists(textfiles_ / file.name), file.left) << file.name;
    EXPECT_TRUE(std::filesystem::exists(prom_file_));
}

TEST_F(Metrics_Test, AnUnreachableBoardIsUpZeroAndStatus1)
{
    Use_Driver_Folder(QDX_NO_DRIVER_DIR);
    const Run_Result result = Run({"status", "--format", "openmetrics"});
    EXPECT_EQ(result.status, 1) << result;
    // Without --output the exposition goes to stdout. It holds this one metric and the closing "#
    // EOF", with no made-up values for a board that was not read.
    EXPECT_EQ(result.out, "# HELP qdx5100_up 1 when the board answered, 0 when it could not be reached\n"
                          "# TYPE qdx5100_up gauge\n"
                          "qdx5100_up 0\n"
                          "# EOF\n");
    EXPECT_THAT(result.err, HasSubstr("cannot reach the board"));
}

TEST_F(Metrics_Test, FormatsAreRefusedBeforeAnyPortAccess)
{
    // Refused are an unknown format, --json beside --format even where the format is text,
    // --output without openmetrics, and an empty output path. Each is a usage error, status 2,
    // unlike the 1 of an unreachable board.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--format", "xml"}, {"--format", "openmetrics", "--json"},
          {"--format", "text", "--json"}, {"--output", "x.prom"}, {"--format", "openmetrics", "--output", ""}}) {
        std::vector<std::string> command = {"status"};
        command.insert(command.end(), args.begin(), args.end());
        const Run_Result result = Run(command);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args) << result;
    }
    // Checked before the two runs below, which do read the board and would fill the trace.
    EXPECT_THAT(Trace(), IsEmpty());
    // --format json is --json.
    EXPECT_EQ(Run({"status", "--format", "json"}).out, Run({"status", "--json"}).out);
}
