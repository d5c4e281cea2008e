// Display brightness: the level arithmetic, the DDC/CI bytes and the report by tables, then the
// whole set on a made-up sysfs with recorded backlight calls and I²C writes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "CaseTable.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/Brightness.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Brightness is checked first as pure functions, then through a System whose folders and callbacks
// are replaced, so no real display is touched. A mode and the current level give a percentage,
// which goes to the built-in display as a fraction and to external ones as a six-byte message; the
// outcome of both feeds the report. The fixture's fake sysfs has to be filled before the calls
// that read it, and its recorders gather what would have been sent.
TEST(BrightnessLevels, StepsClampsMessagesAndReports) {
    struct Case {
        std::string name, mode;
        // Empty means the level could not be read; the NAN row below must be treated the same way.
        std::optional<float> current;
        double requested;
        int level;
    };
    const std::vector<Case> cases = {
        {"up at 95% gives 100", "up", 0.95f, 0, 100},
        {"down at 5% gives 0", "down", 0.05f, 0, 0},
        {"up when unknown gives 80", "up", std::nullopt, 0, 80},
        {"down when unknown gives 60", "down", std::nullopt, 0, 60},
        {"down when not a number gives 60", "down", NAN, 0, 60},
        {"set above 100", "set", 0.5f, 140, 100},
        {"set below 0", "set", 0.5f, -20, 0},
        {"set 40", "set", std::nullopt, 40, 40},
        {"an unknown mode sets", "brighter", 0.2f, 55, 55},
    };
    forEachCase(cases, &Case::name, [](const Case& c) {
        EXPECT_EQ(Brightness::target(c.mode, c.current, c.requested), c.level);
    });

    // Level 50 is 0x32 in the fifth byte. The checksum starts from 0x6E ^ 0x51 = 0x3F, becomes
    // 0xA8 after the four fixed bytes, and 0xA8 ^ 0x32 = 0x9A. Level 0 therefore leaves 0xA8.
    EXPECT_EQ(Brightness::message(50),
              (std::array<std::uint8_t, 6>{0x84, 0x03, 0x10, 0x00, 0x32, 0x9A}));
    EXPECT_EQ(Brightness::message(0)[5], 0xA8);
    // Levels past the range are clamped inside the message too, not just when the target is worked
    // out.
    EXPECT_EQ(Brightness::message(250)[4], 100);
    // The checksum is the XOR of the display's address, the data address and the five bytes.
    for (int v : {0, 1, 50, 99, 100}) {
        const auto m = Brightness::message(v);
        std::uint8_t x = 0x6E ^ 0x51;
        for (int i = 0; i < 5; ++i) x ^= m[i];
        EXPECT_EQ(m[5], x) << v;
    }

    EXPECT_EQ(Brightness::report(true, 2, 40),
              "Built-in display 40% \u00b7 2 external displays 40%");
    EXPECT_EQ(Brightness::report(false, 1, 40), "1 external display 40%");
    EXPECT_EQ(Brightness::report(true, 0, 100), "Built-in display 100%");
    // With nothing changed the report is empty, with no separator left over.
    EXPECT_EQ(Brightness::report(false, 0, 40), "");
}

class BrightnessSystem : public ::testing::Test {
  protected:
    void backlight(const std::string& name, const std::string& type, long level, long max) {
        const Path folder = root_ / "sys/class/backlight" / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "type") << type << "\n";
        std::ofstream(folder / "brightness") << level << "\n";
        std::ofstream(folder / "max_brightness") << max << "\n";
    }
    void connector(const std::string& name, const std::string& ddc) {
        const Path folder = root_ / "sys/class/drm" / name;
        std::filesystem::create_directories(folder);
        // The link's target is never created, so the bus has to be taken from the link itself;
        // following it would fail. An empty name leaves the connector without a link.
        if (!ddc.empty())
            std::filesystem::create_symlink("../../../devices/pci0000:00/" + ddc, folder / "ddc");
    }
    Brightness::System system() {
        Brightness::System s;
        s.sys = root_ / "sys";
        s.dev = "/dev";
        // The callbacks hold a pointer to the fixture, so the returned System must not outlive it.
        s.setBacklight = [this](const std::string& name, std::uint32_t level) {
            backlightCalls_.emplace_back(name, level);
            return true;
        };
        s.writeI2c = [this](const Path& bus, int address, const std::vector<std::uint8_t>& b) {
            writes_.push_back({bus.string(), address, b});
            // The write is recorded before the refusal, so this bus counts among the writes but
            // not among the displays that were set.
            return bus.string() != "/dev/i2c-9";  // one monitor that never answers
        };
        // Waits are added up instead of slept, which keeps the test quick and lets the total be
        // checked.
        s.pause = [this](int ms) { paused_ += ms; };
        return s;
    }
    struct Write {
        std::string bus;
        int address;
        std::vector<std::uint8_t> bytes;
    };
    ScratchDir root_;
    std::vector<std::pair<std::string, std::uint32_t>> backlightCalls_;
    std::vector<Write> writes_;
    int paused_ = 0;
};

TEST_F(BrightnessSystem, BuiltInAndTwoExternalDisplays) {
    // The two backlights give different fractions, 3/10 = 0.3 and 900/1200 = 0.75, so the reading
    // shows which one was chosen.
    backlight("acpi_video0", "firmware", 3, 10);
    backlight("intel_backlight", "raw", 900, 1200);
    connector("card0", "");
    connector("card0-DP-1", "i2c-5");
    connector("card0-HDMI-A-1", "i2c-7");
    connector("card0-eDP-1", "");
    connector("card1-DP-2", "i2c-9");
    connector("card1-DP-3", "not-a-bus");

    const Brightness::System s = system();
    // Firmware is preferred to raw.
    EXPECT_FLOAT_EQ(*Brightness::builtIn(s), 0.3f);
    // Connectors without a link and the one whose link names no bus are dropped. The silent
    // monitor stays, as listing the buses writes nothing.
    EXPECT_EQ(Brightness::ddcBuses(s.sys, s.dev),
              (std::vector<Path>{"/dev/i2c-5", "/dev/i2c-7", "/dev/i2c-9"}));

    const int level = Brightness::target("set", Brightness::builtIn(s), 40);
    // The built-in display takes a fraction and the external ones a percentage, hence the division
    // here only.
    const bool accepted = Brightness::setBuiltIn(s, level / 100.0f);
    const int external = Brightness::setExternal(s, level);
    EXPECT_EQ(Brightness::report(accepted, external, level),
              "Built-in display 40% \u00b7 2 external displays 40%");
    // 40% of the chosen backlight's maximum of 10 is 4; the raw one must get no call.
    EXPECT_EQ(backlightCalls_,
              (std::vector<std::pair<std::string, std::uint32_t>>{{"acpi_video0", 4}}));
    // Three tries on each bus, each after 10 ms, to the display's address with the data address
    // first.
    ASSERT_EQ(writes_.size(), 9u);
    EXPECT_EQ(paused_, 90);
    for (const Write& w : writes_) {
        EXPECT_EQ(w.address, 0x37);
        EXPECT_EQ(w.bytes,
                  (std::vector<std::uint8_t>{0x51, 0x84, 0x03, 0x10, 0x00, 40, 40 ^ 0xA8}));
    }

    // Without any backlight the level reads as unknown and only the monitors answer.
    std::filesystem::remove_all(root_ / "sys/class/backlight");
    // The same System is used again, so the folders must be read afresh on each call.
    EXPECT_FALSE(Brightness::builtIn(s));
    EXPECT_FALSE(Brightness::setBuiltIn(s, 0.5f));
    EXPECT_EQ(Brightness::target("up", Brightness::builtIn(s), 0), 80);
}

}  // namespace
