// Display brightness: the built-in panel through the kernel's backlight (set through logind, so
// no root is needed) and external monitors through DDC/CI over the I²C bus their connector names.
// The system is reached through `Brightness::System`, which tests fill with fakes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Path.hpp"

namespace quorvant {

struct Brightness {
    // One backlight of the kernel: its folder name, kind ("firmware", "platform", "raw") and
    // levels.
    struct Backlight {
        std::string name;
        std::string type;
        long brightness = 0;
        long maximum = 0;
    };

    // What a run needs of the computer.
    struct System {
        // The sysfs folder ("/sys") and the device folder ("/dev").
        Path sys = "/sys";
        Path dev = "/dev";
        // Sets a backlight's level; true when it was accepted.
        std::function<bool(const std::string& name, std::uint32_t level)> setBacklight;
        // Writes bytes to the device at `address` on an I²C bus; true when written.
        std::function<bool(const Path& bus, int address, const std::vector<std::uint8_t>& bytes)>
            writeI2c;
        // Waits before each write attempt.
        std::function<void(int milliseconds)> pause;
    };

    // The machine's own: logind's SetBrightness, /dev/i2c-N, a real pause.
    static System live();

    // The display's backlight: firmware first, then platform, then raw; none without one.
    static std::optional<Backlight> builtInPanel(const Path& sys);
    // The I²C buses that a display connector names as its DDC channel ("card0-DP-1/ddc"), as
    // device files under `dev`; memory modules and sensors on other buses are never touched.
    static std::vector<Path> ddcBuses(const Path& sys, const Path& dev);

    // The built-in brightness from 0 to 1, or none.
    static std::optional<float> builtIn(const System& system);
    // Sets the built-in display to `level` (0…1, clamped); whether it was accepted.
    static bool setBuiltIn(const System& system, float level);
    // Sends `level` (0…100, clamped) to every DDC channel, three tries each; how many accepted.
    static int setExternal(const System& system, int level);

    // The DDC/CI "set luminance" message: 84 03 10 00 v, then its checksum.
    static std::array<std::uint8_t, 6> message(int level);
    // The level a mode asks for: "up" and "down" step 10 from the current percentage (70 when
    // unknown), any other mode takes `requested`; always within 0…100.
    static int target(const std::string& mode, std::optional<float> current, double requested);
    // "Built-in display 40% · 2 external displays 40%"; empty when nothing accepted.
    static std::string report(bool builtIn, int external, int level);
};

}  // namespace quorvant
