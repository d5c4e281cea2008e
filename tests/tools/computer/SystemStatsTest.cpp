// System information read from a made-up /proc and /sys tree, and its report lines.
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestSupport.hpp"
#include "tools/computer/SystemInfoTool.hpp"
#include "tools/computer/SystemStats.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::ScratchDir;

namespace {

// A laptop of 8 processors, 16 GiB, a discharging battery and a warm but safe thermal zone.
class FakeMachine : public ::testing::Test {
  protected:
    // Writes the whole tree first and only then points SystemStats at it. The tests may rewrite
    // single files afterwards to change what the next reading finds.
    void SetUp() override {
        // The first line adds up to 4000 ticks, of which 2800 idle and 100 waiting for I/O don't
        // count as work. That leaves 1100 of 4000, or 27.5%, which the report rounds to 28%.
        dir_.write("proc/stat",
                   "cpu  600 100 300 2800 100 50 50 0 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n");
        // 16777216 kB is 16 GiB and 12582912 kB is 12 GiB, so 4 GB are in use. Used memory is the
        // total less MemAvailable; with MemFree it would come to about 15.
        dir_.write("proc/meminfo",
                   "MemTotal:       16777216 kB\nMemFree:         1000000 kB\n"
                   "MemAvailable:    12582912 kB\n");
        // 97440 seconds are one day, three hours and four minutes. The report says "1d 3h", as
        // minutes are dropped once there are days.
        dir_.write("proc/uptime", "97440.57 123.4\n");
        dir_.write("proc/cpuinfo",
                   "processor\t: 0\nmodel name\t: Example CPU 9000\n\n"
                   "processor\t: 1\nmodel name\t: Example CPU 9000\n");
        dir_.write("proc/net/dev",
                   "Inter-|   Receive |  Transmit\n face |bytes packets|bytes\n"
                   "    lo: 5000 1 0 0 0 0 0 0 5000 1 0 0 0 0 0 0\n"
                   "  eth0: 1000 1 0 0 0 0 0 0 2000 1 0 0 0 0 0 0\n"
                   "wlan0: 300 1 0 0 0 0 0 0 400 1 0 0 0 0 0 0\n"
                   "br0: 9999 1 0 0 0 0 0 0 9999 1 0 0 0 0 0 0\n");
        dir_.write("os-release", "NAME=\"Example\"\nPRETTY_NAME=\"Example Linux 3\"\n");
        // The report's 8 cores come from this range, not from the two processors listed in cpuinfo
        // above.
        dir_.write("sys/devices/system/cpu/online", "0-7\n");
        dir_.write("sys/class/dmi/id/sys_vendor", "Framework\n");
        dir_.write("sys/class/dmi/id/product_name", "Laptop 13\n");
        const std::string bat = "sys/class/power_supply/BAT0/";
        dir_.write(bat + "type", "Battery\n");
        dir_.write(bat + "capacity", "76\n");
        dir_.write(bat + "status", "Discharging\n");
        // Energy in microwatt-hours over power in microwatts gives hours: 30000000 / 10000000 is
        // the "3h 0m left" of the report.
        dir_.write(bat + "energy_now", "30000000\n");
        dir_.write(bat + "power_now", "10000000\n");
        dir_.write("sys/class/power_supply/AC/type", "Mains\n");
        dir_.write("sys/class/power_supply/AC/online", "0\n");
        const std::string zone = "sys/class/thermal/thermal_zone0/";
        // Thousandths of a degree: 91 °C is past the passive trip point of 90 and short of the
        // critical one of 105, which the report calls "Fair".
        dir_.write(zone + "temp", "91000\n");
        dir_.write(zone + "trip_point_0_type", "passive\n");
        dir_.write(zone + "trip_point_0_temp", "90000\n");
        dir_.write(zone + "trip_point_1_type", "critical\n");
        dir_.write(zone + "trip_point_1_temp", "105000\n");
        SystemStats::setRoots({dir_ / "proc", dir_ / "sys", dir_ / "os-release", dir_.path()});
    }
    // The roots are shared by the whole program, so they are reset while the scratch folder still
    // exists; otherwise later tests would read from a tree that is gone.
    void TearDown() override { SystemStats::setRoots({}); }
    ScratchDir dir_;
};

TEST_F(FakeMachine, OverviewLines) {
    SystemInfoTool tool;
    std::string report = tool.perform(ToolInput::makeNone(), "overview", {}, ToolContext{}).text();
    // The disk figures are the scratch folder's real volume; everything else is the fake's.
    auto disk = report.find("\nDisk       ");
    // Ends the test when the row is missing, since the search and the erase below need a real
    // position.
    ASSERT_NE(disk, std::string::npos) << report;
    auto diskEnd = report.find('\n', disk + 1);
    // Removes the line break before the row but not the one after it, so the rows on either side
    // stay on lines of their own.
    report.erase(disk, diskEnd - disk);
    EXPECT_EQ(report,
              "Model      Framework Laptop 13\n"
              "Chip       Example CPU 9000\n"
              "Linux      Example Linux 3\n"
              "CPU        28% of 8 cores\n"
              "Memory     4 GB of 16 GB used\n"
              "Battery    76% on battery \u00B7 3h 0m left\n"
              "Thermal    Fair\n"
              "Uptime     1d 3h");
}

TEST_F(FakeMachine, NoBatteryMeansNoBatteryLine) {
    std::filesystem::remove_all(dir_ / "sys/class/power_supply");
    EXPECT_EQ(SystemStats::battery(), std::nullopt);
    SystemInfoTool tool;
    std::string report = tool.perform(ToolInput::makeNone(), "overview", {}, ToolContext{}).text();
    EXPECT_EQ(report.find("Battery"), std::string::npos);
    // A row left out must take its line break with it.
    EXPECT_EQ(report.find("\n\n"), std::string::npos);
}

TEST_F(FakeMachine, RowsWithoutAValueAreLeftOut) {
    // A container or virtual machine: no DMI model, no processor name.
    std::filesystem::remove_all(dir_ / "sys/class/dmi");
    dir_.write("proc/cpuinfo", "processor\t: 0\n");
    SystemInfoTool tool;
    const std::string report =
        tool.perform(ToolInput::makeNone(), "overview", {}, ToolContext{}).text();
    EXPECT_TRUE(report.starts_with("Linux      Example Linux 3\nCPU        ")) << report;
    EXPECT_EQ(report.find("Model"), std::string::npos);
    EXPECT_EQ(report.find("Chip"), std::string::npos);
    // A label is padded to 11 characters before its value. Rows with an empty value vanish
    // wherever they stand, and when all do, the text is empty.
    EXPECT_EQ(SystemInfoTool::overviewReport({{"Model", ""}, {"A", "1"}, {"B", ""}, {"C", "3"}}),
              "A          1\nC          3");
    EXPECT_EQ(SystemInfoTool::overviewReport({{"Model", ""}}), "");
}

TEST_F(FakeMachine, CpuLoadCoversTheTimeBetweenReadings) {
    // The first reading is the average since boot, and so is a second without new ticks.
    EXPECT_DOUBLE_EQ(SystemStats::cpu(), 1100.0 / 4000.0);
    EXPECT_DOUBLE_EQ(SystemStats::cpu(), 1100.0 / 4000.0);
    dir_.write("proc/stat", "cpu  900 100 300 2900 100 50 50 0 0 0\n");
    // Compared with the reading before, 300 ticks of work and 100 idle ones are new, so 300 of
    // 400. The average since boot would be 1400 of 4400.
    EXPECT_DOUBLE_EQ(SystemStats::cpu(), 300.0 / 400.0);
}

TEST_F(FakeMachine, NetworkBytesCountPhysicalAndTunnelInterfaces) {
    // The first number after the colon is bytes received and the ninth bytes sent. From eth0 and
    // wlan0 come 1000 + 300 and 2000 + 400; the loopback's 5000 is in neither sum.
    EXPECT_EQ(SystemStats::networkBytes(),
              std::make_pair(std::uint64_t{1300}, std::uint64_t{2400}));
    EXPECT_EQ(SystemStats::networkRate(), std::make_pair(0.0, 0.0));
    // Counters that went backwards (an interface reset) give no rate either.
    dir_.write("proc/net/dev", "eth0: 10 1 0 0 0 0 0 0 20 1 0 0 0 0 0 0\n");
    // The totals fall from 1300 and 2400 to 10 and 20. They are unsigned, so a plain subtraction
    // would wrap round to an enormous rate.
    EXPECT_EQ(SystemStats::networkRate(), std::make_pair(0.0, 0.0));
}

TEST(SystemStats, Rates) {
    struct Case {
        double x;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is still below a megabyte and so shows as 1024
    // KB/s. Only megabytes get a decimal, and a negative rate counts as zero.
    const Case cases[] = {{0, "0 B/s"},           {1023, "1023 B/s"},    {1024, "1 KB/s"},
                          {1048575, "1024 KB/s"}, {1048576, "1.0 MB/s"}, {-3, "0 B/s"}};
    forEachCase(cases, &Case::x, [](const Case& c) { EXPECT_EQ(SystemStats::rate(c.x), c.text); });
}

TEST(SystemStats, Uptimes) {
    struct Case {
        std::uint64_t s;
        const char* text;
    };
    // 18720 is 5 × 3600 + 12 × 60. From 86400 on, days and hours replace hours and minutes: 273600
    // is 3 × 86400 + 4 × 3600.
    const Case cases[] = {
        {0, "0h 0m"}, {18720, "5h 12m"}, {86399, "23h 59m"}, {86400, "1d 0h"}, {273600, "3d 4h"}};
    forEachCase(cases, &Case::s,
                [](const Case& c) { EXPECT_EQ(SystemStats::uptimeText(c.s), c.text); });
}

TEST(SystemStats, Parsers) {
    // Both ends of a range count, so 0-3 and 8-11 are four each. A range that runs backwards adds
    // nothing.
    EXPECT_EQ(SystemStats::parseCpuList("0-3,8-11\n"), 8);
    EXPECT_EQ(SystemStats::parseCpuList("0"), 1);
    EXPECT_EQ(SystemStats::parseCpuList("3-1"), 0);
    EXPECT_EQ(SystemStats::parseCpuList(""), 0);
    EXPECT_EQ(SystemStats::parseStat("intr 1 2\n"), std::nullopt);
    // A cpu line with too few numbers gives no result at all instead of a partial one, and so does
    // a memory report without MemAvailable.
    EXPECT_EQ(SystemStats::parseStat("cpu 1 2\n"), std::nullopt);
    EXPECT_EQ(SystemStats::parseMeminfo("MemTotal: 4 kB\n"), std::nullopt);
    // NAME serves when there is no PRETTY_NAME, and single quotes are taken off as well.
    EXPECT_EQ(SystemStats::parseOsRelease("NAME='Plain'\n"), "Plain");
}

TEST(SystemInfoTool, NetworkReport) {
    EXPECT_EQ(
        SystemInfoTool::networkReport({{"eth0", "192.0.2.7"}, {"bridge100", "10.0.0.1"}}, "box"),
        "eth0     192.0.2.7\nbridge10 10.0.0.1\nHostname box");
    EXPECT_EQ(SystemInfoTool::networkReport({}, "box"), "No network addresses.\nHostname box");
    EXPECT_FALSE(SystemStats::countedInterface("lo"));
    EXPECT_FALSE(SystemStats::countedInterface("docker0"));
    for (const char* name : {"enp3s0", "eth0", "wlp2s0", "tun0", "wg0", "br0"})
        EXPECT_TRUE(SystemStats::countedInterface(name)) << name;
}

TEST(SystemInfoTool, CancelledDuringThePause) {
    SystemInfoTool tool;
    std::stop_source stop;
    // Requested before the command starts, so the outcome doesn't hang on timing: the overview
    // must end in Cancelled and give no report.
    stop.request_stop();
    ToolContext context;
    context.stop = stop.get_token();
    EXPECT_THROW(tool.perform(ToolInput::makeNone(), "overview", {}, context), Cancelled);
}

}  // namespace
