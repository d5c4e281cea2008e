/*
 * Reads the built-in panel's level from sysfs and sends new levels to it and to external monitors
 * over DDC/CI. Writes go through the callbacks in System; files are opened here only for reading.
 * A change runs from the current reading, through the choice of a percentage, to the panel and the
 * monitor buses, and ends in a line of text. Panel and buses are looked up again on each call.
 */
#include "tools/intelligence/Brightness.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace quorvant {

namespace {

namespace fs = std::filesystem;

std::optional<long> readNumber(const Path& file) {
    std::ifstream in(file);
    long v = 0;
    if (!(in >> v)) return std::nullopt;
    return v;
}

std::string readWord(const Path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

int rank(const std::string& type) {
    if (type == "firmware") return 0;
    if (type == "platform") return 1;
    if (type == "raw") return 2;
    return 3;
}

}  // namespace

std::optional<Brightness::Backlight> Brightness::builtInPanel(const Path& sys) {
    std::vector<Backlight> found;
    std::error_code ec;
    // With the error_code overloads a missing directory ends the loop instead of throwing, and
    // panels found before a failure still count.
    for (fs::directory_iterator it(sys / "class" / "backlight", ec), end; !ec && it != end;
         it.increment(ec)) {
        const Path folder = it->path();
        const std::optional<long> level = readNumber(folder / "brightness");
        const std::optional<long> maximum = readNumber(folder / "max_brightness");
        // builtIn() divides by the maximum, so a folder without a positive one is left out here.
        if (!level || !maximum || *maximum <= 0) continue;
        found.push_back({folder.filename().string(), readWord(folder / "type"), *level, *maximum});
    }
    if (found.empty()) return std::nullopt;
    // Of two of a kind the name decides, so the choice never depends on the listing order.
    return *std::min_element(
        found.begin(), found.end(), [](const Backlight& a, const Backlight& b) {
            return std::pair(rank(a.type), a.name) < std::pair(rank(b.type), b.name);
        });
}

std::vector<Path> Brightness::ddcBuses(const Path& sys, const Path& dev) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(sys / "class" / "drm", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string connector = it->path().filename().string();
        // Connectors are "card0-DP-1"; "card0" itself is the device.
        if (connector.rfind("card", 0) != 0 || connector.find('-') == std::string::npos) continue;
        std::error_code linkError;
        // Only the link's last component is used: a target ending in "/i2c-5" leads to dev /
        // "i2c-5".
        const Path target = fs::read_symlink(it->path() / "ddc", linkError);
        if (linkError) continue;
        const std::string bus = target.filename().string();
        // Only "i2c-<number>" becomes a device name.
        if (bus.size() <= 4 || bus.compare(0, 4, "i2c-") != 0 ||
            !std::all_of(bus.begin() + 4, bus.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        names.push_back(bus);
    }
    // unique() drops only neighbouring repeats, so the sort must come first. A bus shared by two
    // connectors would otherwise be written and counted twice.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<Path> buses;
    for (const std::string& n : names) buses.push_back(dev / n);
    return buses;
}

std::optional<float> Brightness::builtIn(const System& system) {
    const std::optional<Backlight> panel = builtInPanel(system.sys);
    if (!panel) return std::nullopt;
    return static_cast<float>(static_cast<double>(panel->brightness) /
                              static_cast<double>(panel->maximum));
}

bool Brightness::setBuiltIn(const System& system, float level) {
    const std::optional<Backlight> panel = builtInPanel(system.sys);
    if (!panel || !system.setBacklight) return false;
    const double clamped = std::clamp(static_cast<double>(level), 0.0, 1.0);
    const auto value =
        static_cast<std::uint32_t>(std::lround(clamped * static_cast<double>(panel->maximum)));
    return system.setBacklight(panel->name, value);
}

// Returns how many buses took at least one of three writes; nothing is read back from the
// monitors.
int Brightness::setExternal(const System& system, int level) {
    if (!system.writeI2c) return 0;
    const std::array<std::uint8_t, 6> m = message(level);
    // On the wire the data address (0x51) leads the message.
    const std::vector<std::uint8_t> bytes = {0x51, m[0], m[1], m[2], m[3], m[4], m[5]};
    int accepted = 0;
    for (const Path& bus : ddcBuses(system.sys, system.dev)) {
        bool ok = false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (system.pause) system.pause(10);
            // The write stands left of || so that it runs on every attempt; the other way round,
            // the first success would skip the rest.
            ok = system.writeI2c(bus, 0x37, bytes) || ok;
        }
        if (ok) ++accepted;
    }
    return accepted;
}

std::array<std::uint8_t, 6> Brightness::message(int level) {
    const auto v = static_cast<std::uint8_t>(std::clamp(level, 0, 100));
    // The last byte is the DDC/CI checksum, the XOR of the bytes before it and the destination
    // 0x6E. 0xA8 already combines 0x6E with 0x51 and the fixed bytes, so it must change with any
    // of them. Level 50 (0x32) gives 0x9A.
    return {0x84, 0x03, 0x10, 0x00, v, static_cast<std::uint8_t>(v ^ 0xA8)};
}

int Brightness::target(const std::string& mode, std::optional<float> current, double requested) {
    int now = 70;
    // A missing or non-finite reading leaves 70 as the start. The clamp comes before the cast,
    // which is undefined for a double outside int's range.
    if (current && std::isfinite(*current))
        now = static_cast<int>(
            std::clamp(std::round(static_cast<double>(*current) * 100), -1e6, 1e6));
    double level;
    if (mode == "up")
        level = std::min(now + 10, 100);
    else if (mode == "down")
        level = std::max(now - 10, 0);
    else
        level = std::isfinite(requested) ? std::round(requested) : 0;
    return static_cast<int>(std::clamp(level, 0.0, 100.0));
}

// Stays empty if nothing accepted the change, which setBrightness() turns into an error.
std::string Brightness::report(bool builtIn, int external, int level) {
    std::vector<std::string> lines;
    const std::string percent = std::to_string(level) + "%";
    if (builtIn) lines.push_back("Built-in display " + percent);
    if (external >= 1)
        lines.push_back(std::to_string(external) + " external display" +
                        (external == 1 ? "" : "s") + " " + percent);
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : " \u00b7 ") + l;
    return out;
}

}  // namespace quorvant
