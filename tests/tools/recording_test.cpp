// Each command against the recording driver: what it prints for a preset
// board, and which port writes it makes.
#include <gmock/gmock.h>

#include <algorithm>

#include "tool_runner.h"

using ::testing::IsEmpty;

namespace {

// For messages only: it leaves a space after the last word.
std::string Joined(const std::vector<std::string> &words)
{
    std::string joined;
    for (const std::string &word : words)
        joined += word + ' ';
    return joined;
}

} // namespace

// One command line, the register values it finds, and its exact output. The preset lists ports as
// "0xED1=0x04" and CMOS bytes as "cmos:0x48=0x08", separated by commas.
struct Read_Case {
    std::vector<std::string> args;
    const char *preset;
    const char *out;
};

// Lets gtest name the command in a failure instead of dumping the bytes of the struct. It must
// stay in the struct's own namespace, where gtest's lookup finds it.
std::ostream &operator<<(std::ostream &out, const Read_Case &c) { return out << Joined(c.args); }

class Read_Test : public Recording_Test, public ::testing::WithParamInterface<Read_Case> {};

// A read prints one canonical word, or with --json the value under the same
// key as in `status --json`, and writes nothing but what reading takes.
TEST_P(Read_Test, PrintsTheValueAndWritesNothing)
{
    // Goes before the run, so that the command starts on these values.
    Preset(GetParam().preset);
    const Run_Result result = Run(GetParam().args);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_THAT(result.err, IsEmpty());
    for (const std::string &write : Trace_Writes()) {
        // Selecting a CMOS byte and starting a measurement are the only writes of a read.
        EXPECT_TRUE(write == "W 0x0070 0x0048" || write == "W 0x0ED5 0x0001") << write;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, Read_Test,
    ::testing::Values(
        Read_Case{{"gpi", "get", "1"}, "0xED1=0xFE", "low\n"},
        Read_Case{{"gpi", "get", "8"}, "0xED1=0x80", "high\n"},
        Read_Case{{"gpo", "get", "3"}, "0xED2=0x04", "high\n"},
        Read_Case{{"gpo", "get", "4"}, "0xED2=0xF7", "low\n"},
        Read_Case{{"gpio", "dir", "get", "5"}, "0xED6=0x10", "out\n"},
        Read_Case{{"gpio", "dir", "get", "2"}, "0xED6=0xFD", "in\n"},
        Read_Case{{"mcu", "gpi", "get", "1"}, "0xED8=0x10", "high\n"},
        Read_Case{{"mcu", "gpi", "get", "2"}, "0xED8=0xDF", "low\n"},
        Read_Case{{"mcu", "gpo", "get", "1"}, "0xED8=0xFE", "low\n"},
        Read_Case{{"mcu", "gpo", "get", "2"}, "0xED8=0x02", "high\n"},
        Read_Case{{"panic", "get"}, "0xED8=0x80", "recorded\n"},
        Read_Case{{"panic", "get"}, "0xED8=0x7F", "clear\n"},
        Read_Case{{"ignition", "get"}, "0xEE0=0x04", "on\n"},
        Read_Case{{"battery", "get"}, "0xEE0=0x04", "low\n"},
        Read_Case{{"battery", "get"}, "0xEE0=0x08", "ok\n"},
        Read_Case{{"can", "link", "get"}, "0xEEA=0x10", "up\n"},
        Read_Case{{"can", "link", "get"}, "0xEEA=0xEF", "down\n"},
        Read_Case{{"voltage", "mode", "get"}, "cmos:0x48=0x04", "9V-36V\n"},
        Read_Case{{"voltage", "mode", "get"}, "cmos:0x48=0xF3", "9V-36V\n"},
        Read_Case{{"voltage", "mode", "get"}, "cmos:0x48=0x08", "24V\n"},
        Read_Case{{"voltage", "mode", "get"}, "cmos:0x48=0x0C", "12V\n"},
        Read_Case{{"voltage", "measure"}, "0xEDA=0x87", "13.5 V\n"},
        Read_Case{{"voltage", "measure"}, "0xEDA=0x34,0xEDB=0x12", "466.0 V\n"},
        // JSON, the option before or after the command.
        Read_Case{{"gpi", "get", "3", "--json"}, "0xED1=0x04", "{\"gpi\":{\"3\":\"high\"}}\n"},
        Read_Case{{"-j", "gpio", "dir", "get", "8"}, "", "{\"direction\":{\"8\":\"in\"}}\n"},
        Read_Case{{"mcu", "gpo", "get", "-j", "2"}, "", "{\"mcu_gpo\":{\"2\":\"low\"}}\n"},
        Read_Case{{"can", "link", "get", "--json"}, "0xEEA=0x10", "{\"can_link\":\"up\"}\n"},
        Read_Case{{"voltage", "mode", "get", "--json"}, "cmos:0x48=0x08", "{\"voltage_mode\":\"24V\"}\n"},
        Read_Case{{"voltage", "measure", "--json"}, "0xEDA=0x78", "{\"voltage\":12.0}\n"},
        // Several lines: one printed line each, in the order asked.
        Read_Case{{"gpi", "get", "3", "1", "8"}, "0xED1=0x84", "high\nlow\nhigh\n"},
        Read_Case{{"gpio", "dir", "get", "8", "1"}, "0xED6=0x01", "in\nout\n"},
        Read_Case{{"mcu", "gpo", "get", "2", "1"}, "0xED8=0x02", "high\nlow\n"},
        Read_Case{{"gpi", "get", "2", "3", "--json"}, "0xED1=0x04", "{\"gpi\":{\"2\":\"low\",\"3\":\"high\"}}\n"},
        // Numbers for scripts.
        Read_Case{{"--numeric", "gpi", "get", "3"}, "0xED1=0x04", "1\n"},
        Read_Case{{"gpio", "dir", "get", "-N", "1", "5"}, "0xED6=0x10", "0\n1\n"},
        Read_Case{{"panic", "get", "--numeric"}, "0xED8=0x80", "1\n"},
        Read_Case{{"can", "link", "get", "-N"}, "0xEEA=0xEF", "0\n"},
        Read_Case{{"voltage", "measure", "-N"}, "0xEDA=0x87", "13.5\n"},
        Read_Case{{"voltage", "mode", "get", "-N"}, "cmos:0x48=0x08", "24V\n"},
        Read_Case{{"-N", "battery", "get", "--json"}, "0xEE0=0x08", "{\"battery\":1}\n"}));

TEST_F(Recording_Test, StatusShowsEveryReadableValueInOneTable)
{
    Preset("0xED6=0xF0,0xED1=0x05,0xED2=0x10,0xED8=0xB1,0xEE0=0x04,0xEEA=0x10,cmos:0x48=0x0C,0xEDA=0x87");
    const Run_Result text = Run({"status", "--measure"});
    EXPECT_EQ(text.status, 0) << text;
    // Compared to the character, so a change of column width or row order has to be made here as
    // well.
    EXPECT_EQ(text.out, "              1     2     3     4     5     6     7     8\n"
                        "direction     in    in    in    in    out   out   out   out\n"
                        "gpi           high  low   high  low   low   low   low   low\n"
                        "gpo           low   low   low   low   high  low   low   low\n"
                        "\n"
                        "              1     2\n"
                        "mcu gpi       high  high\n"
                        "mcu gpo       high  low\n"
                        "\n"
                        "panic         recorded\n"
                        "ignition      on\n"
                        "battery       low\n"
                        "can link      up\n"
                        "voltage mode  12V\n"
                        "voltage       13.5 V\n");

    // Run without --measure, so the JSON has no "voltage" key at all, while the text above ends
    // with the measured value.
    const Run_Result json = Run({"status", "--json"});
    EXPECT_EQ(json.status, 0) << json;
    EXPECT_EQ(json.out, "{\"direction\":{\"1\":\"in\",\"2\":\"in\",\"3\":\"in\",\"4\":\"in\",\"5\":\"out\","
                        "\"6\":\"out\",\"7\":\"out\",\"8\":\"out\"},"
                        "\"gpi\":{\"1\":\"high\",\"2\":\"low\",\"3\":\"high\",\"4\":\"low\",\"5\":\"low\","
                        "\"6\":\"low\",\"7\":\"low\",\"8\":\"low\"},"
                        "\"gpo\":{\"1\":\"low\",\"2\":\"low\",\"3\":\"low\",\"4\":\"low\",\"5\":\"high\","
                        "\"6\":\"low\",\"7\":\"low\",\"8\":\"low\"},"
                        "\"mcu_gpi\":{\"1\":\"high\",\"2\":\"high\"},\"mcu_gpo\":{\"1\":\"high\",\"2\":\"low\"},"
                        "\"panic\":\"recorded\",\"ignition\":\"on\",\"battery\":\"low\",\"can_link\":\"up\","
                        "\"voltage_mode\":\"12V\"}\n");
}

TEST_F(Recording_Test, StatusWithoutMeasureOnlyReads)
{
    const Run_Result result = Run({"status"});
    EXPECT_EQ(result.status, 0) << result;
    // The one write selects CMOS byte 0x48 for the voltage mode, as that byte can only be read
    // through the index port. The write that starts a measurement, 0x0001 to 0x0ED5, must not be
    // there.
    EXPECT_EQ(Trace_Writes(), std::vector<std::string>{"W 0x0070 0x0048"});
}

// As Read_Case, but judged by the port writes. The values include the preset bits, so they also
// show that a setter leaves its neighbours in a shared register alone.
struct Write_Case {
    std::vector<std::string> args;
    const char *preset;
    std::vector<std::string> writes; // these, in this order, among the writes made
};

std::ostream &operator<<(std::ostream &out, const Write_Case &c) { return out << Joined(c.args); }

class Write_Test : public Recording_Test, public ::testing::WithParamInterface<Write_Case> {};

// A setter prints nothing and makes its writes, in order.
TEST_P(Write_Test, MakesItsWrites)
{
    Preset(GetParam().preset);
    const Run_Result result = Run(GetParam().args);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(result.err, IsEmpty());
    const std::vector<std::string> writes = Trace_Writes();
    // Looks for the expected writes as a subsequence: each search goes on behind the last match.
    // With writes A B C, expecting A C passes and C A fails. Other writes in between are allowed,
    // so a row need not list them all.
    auto from = writes.begin();
    for (const std::string &expected : GetParam().writes) {
        from = std::find(from, writes.end(), expected);
        // Has to end the test here, since stepping past the end below would be undefined.
        ASSERT_NE(from, writes.end()) << "no " << expected << " (in order) among\n" << Joined(writes);
        ++from;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, Write_Test,
    ::testing::Values(
        Write_Case{{"gpo", "set", "1", "high"}, "0xED2=0x5A,0xED6=0xFF", {"W 0x0ED2 0x005B"}},
        Write_Case{{"gpo", "set", "2", "0"}, "0xED2=0x5A,0xED6=0xFF", {"W 0x0ED2 0x0058"}},
        Write_Case{{"gpo", "set", "8", "ON"}, "0xED6=0x80", {"W 0x0ED2 0x0080"}},
        Write_Case{{"gpio", "dir", "set", "1", "output"}, "", {"W 0x0ED6 0x0001"}},
        Write_Case{{"gpio", "dir", "set", "8", "in"}, "0xED6=0xFF", {"W 0x0ED6 0x007F"}},
        Write_Case{{"mcu", "gpo", "set", "1", "true"}, "0xED8=0x80", {"W 0x0ED8 0x0081"}},
        Write_Case{{"mcu", "gpo", "set", "2", "low"}, "0xED8=0x82", {"W 0x0ED8 0x0080"}},
        // Several lines, written in the order given.
        Write_Case{{"gpo", "set", "1=high", "2=low"}, "0xED2=0x02,0xED6=0xFF", {"W 0x0ED2 0x0003", "W 0x0ED2 0x0001"}},
        Write_Case{{"gpo", "set", "4=on"}, "0xED6=0x08", {"W 0x0ED2 0x0008"}},
        Write_Case{{"gpio", "dir", "set", "1=out", "8=in"}, "0xED6=0x80", {"W 0x0ED6 0x0081", "W 0x0ED6 0x0001"}},
        Write_Case{{"mcu", "gpo", "set", "2=high", "1=low"}, "0xED8=0x01", {"W 0x0ED8 0x0003", "W 0x0ED8 0x0002"}},
        Write_Case{{"panic", "clear"}, "0xED8=0xB3", {"W 0x0ED8 0x0033"}},
        Write_Case{{"power", "wlan-dis3", "on"}, "", {"W 0x0ED7 0x0010"}},
        Write_Case{{"power", "usb-rcon", "on"}, "", {"W 0x0ED7 0x0020"}},
        Write_Case{{"power", "usb-fcon", "enable"}, "", {"W 0x0ED7 0x0040"}},
        Write_Case{{"power", "gps", "yes"}, "", {"W 0x0ED7 0x0080"}},
        Write_Case{{"power", "wlan", "1"}, "", {"W 0x0EE6 0x0002"}},
        Write_Case{{"power", "ext12v", "on"}, "", {"W 0x0EE6 0x0004"}},
        Write_Case{{"power", "bypass", "off"}, "0xEE6=0xFF", {"W 0x0EE6 0x00F7"}},
        Write_Case{{"can", "reset", "on"}, "", {"W 0x0EEA 0x0002"}},
        Write_Case{{"can", "power-reset", "on"}, "", {"W 0x0EEA 0x0008"}},
        Write_Case{{"can", "reset", "off"}, "0xEEA=0x0A", {"W 0x0EEA 0x0008"}},
        // To the external card from card 2: card 1 first, so the refused pair never shows.
        Write_Case{{"sim", "set", "--source", "external", "--slot", "1"}, "0xEE6=0x80",
                   {"W 0x0EE6 0x0000", "W 0x0EE6 0x0040"}},
        Write_Case{{"sim", "set", "-s", "internal", "-n", "2"}, "0xEE6=0x40", {"W 0x0EE6 0x0000", "W 0x0EE6 0x0080"}}));

// The low four bits hold the time-out as a power of two in seconds, and bit 4 runs the watchdog:
// 16s is code 4, 256s is code 8. Setting the time-out keeps the upper bits, so 0xB5 becomes 0xB8
// and a running watchdog runs on. A start with a time-out writes the code first (0x04) and then
// the run bit (0x14), so it does not begin with the old time. A start without one keeps the code,
// 0x03 to 0x13, and a stop clears bit 4 alone, 0xB5 to 0xA5.
INSTANTIATE_TEST_SUITE_P(
    Watchdog, Write_Test,
    ::testing::Values(Write_Case{{"wdt", "set", "--timeout", "256s"}, "0xEE5=0xB5", {"W 0x0EE5 0x00B8"}},
                      Write_Case{{"wdt", "set", "-t", "1"}, "0xEE5=0xB5", {"W 0x0EE5 0x00B0"}},
                      Write_Case{{"wdt", "start", "--timeout", "16s"}, "", {"W 0x0EE5 0x0004", "W 0x0EE5 0x0014"}},
                      Write_Case{{"wdt", "start"}, "0xEE5=0x03", {"W 0x0EE5 0x0013"}},
                      Write_Case{{"wdt", "stop"}, "0xEE5=0xB5", {"W 0x0EE5 0x00A5"}}));

// Delays go to register 0xEE7 and, with the same value, to CMOS through port 0x71. Power-on uses
// bit 7 and a time code in bits 3 to 5, power-off bit 6 and a code in bits 0 to 2: power-off at
// 18h switched off turns 0xFF into 0xBF, code 7 kept, and without a time into 0xB8, code 0. The
// wake time is plain binary, so 23:59 is 0x17 and 0x3B. A threshold changes only the low two bits
// beside the voltage mode, 0x08 to 0x0A, and the pair may be separated by a slash, a space or a
// comma.
INSTANTIATE_TEST_SUITE_P(
    Settings, Write_Test,
    ::testing::Values(
        Write_Case{{"delay", "power-on", "on", "--time", "5min"}, "",
                   {"W 0x0EE7 0x0080", "W 0x0EE7 0x0098", "W 0x0071 0x0098", "W 0x0EE9 0x00AA", "W 0x0EE9 0x0055"}},
        Write_Case{{"delay", "power-off", "off", "--time", "18h"}, "0xEE7=0xFF,cmos:0x47=0xFF",
                   {"W 0x0EE7 0x00BF", "W 0x0071 0x00BF", "W 0x0EE9 0x0055"}},
        Write_Case{{"delay", "power-off", "on", "-t", "60s"}, "", {"W 0x0EE7 0x0041", "W 0x0071 0x0041"}},
        Write_Case{{"wake", "rtc", "on", "--at", "23:59"}, "",
                   {"W 0x0EE6 0x0020", "W 0x0EEE 0x0017", "W 0x0EEF 0x003B", "W 0x0EE9 0x0055"}},
        Write_Case{{"wake", "rtc", "off", "--at", "7:05"}, "0xEE6=0x20", {"W 0x0EE6 0x0000", "W 0x0EEE 0x0007",
                                                                       "W 0x0EEF 0x0005"}},
        // Off without a time stores the first one.
        Write_Case{{"delay", "power-off", "off"}, "0xEE7=0xFF,cmos:0x47=0xFF", {"W 0x0EE7 0x00B8", "W 0x0071 0x00B8"}},
        Write_Case{{"wake", "rtc", "off"}, "0xEE6=0x20", {"W 0x0EE6 0x0000", "W 0x0EEE 0x0000", "W 0x0EEF 0x0000"}},
        Write_Case{{"wake", "wwan", "on"}, "", {"W 0x0EE6 0x0010", "W 0x0071 0x0010", "W 0x0EE9 0x0055"}},
        Write_Case{{"voltage", "threshold", "set", "25V/22V"}, "cmos:0x48=0x08", {"W 0x0071 0x000A"}},
        Write_Case{{"voltage", "threshold", "set", "23 21"}, "cmos:0x48=0xFB", {"W 0x0071 0x00F8"}},
        Write_Case{{"voltage", "threshold", "set", "12.5v,11.5v"}, "cmos:0x48=0x0C", {"W 0x0071 0x000F"}},
        Write_Case{{"voltage", "threshold", "set", "12/11"}, "cmos:0x48=0x0C", {"W 0x0071 0x000D"}}));

// A GPO on a line set as an input drives nothing: the level is written all
// the same and stderr says how to make the line an output.
TEST_F(Recording_Test, OutputSetOnAnInputLineWarns)
{
    Preset("0xED6=0xF7");
    const Run_Result result = Run({"gpo", "set", "4=high", "5=low"});
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_EQ(result.err, "qdx5100-io: warning: GPIO line 4 is set as an input, so GPO 4 does not drive it; "
                          "make it an output with 'qdx5100-io gpio dir set 4 out'\n");
    const std::vector<std::string> writes = Trace_Writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), "W 0x0ED2 0x0008"), writes.end()) << Joined(writes);
}

TEST_F(Recording_Test, WatchdogClearOnlyReadsItsRegister)
{
    const Run_Result result = Run({"wdt", "clear"});
    EXPECT_EQ(result.status, 0) << result;
    // The whole trace is compared: one read and no write. The read itself restarts the count, so a
    // clear cannot alter the time-out or the run bit, and it succeeds on a stopped watchdog too.
    EXPECT_EQ(Trace(), std::vector<std::string>{"R 0x0EE5 0x0000"});
}
