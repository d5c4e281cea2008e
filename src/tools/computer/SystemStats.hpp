// Live figures of this machine from /proc and /sys: processor load, memory, disk, battery,
// thermal state, addresses, uptime and network throughput. The roots are injectable so the
// readers can be tested on a made-up tree.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Path.hpp"

namespace quorvant {

class SystemStats {
  public:
    SystemStats() = delete;

    // Where the figures are read from; the defaults are the machine's own.
    struct Roots {
        Path proc = "/proc";
        Path sys = "/sys";
        Path osRelease = "/etc/os-release";
        Path disk = "/";
    };
    static const Roots& roots();
    // Points every reader somewhere else (tests); also forgets the previous samples.
    static void setRoots(Roots roots);

    struct Battery {
        int percent = 0;
        bool onAC = false;
        std::optional<int> minutes;
        bool operator==(const Battery&) const = default;
    };

    // Busy fraction (0 to 1) since the previous call; the average since boot on the first call.
    static double cpu();
    // (used bytes, physical bytes).
    static std::pair<std::uint64_t, std::uint64_t> memory();
    // (bytes available, total bytes) of the root volume.
    static std::optional<std::pair<std::int64_t, std::int64_t>> disk();
    static std::optional<Battery> battery();
    // "Nominal", "Fair", "Serious" or "Critical", from the thermal zones' trip points.
    static std::string thermal();
    // (interface, address) of the machine's own network interfaces, link-local IPv6 left out.
    static std::vector<std::pair<std::string, std::string>> addresses();
    // "5h 12m" below a day, "3d 4h" from a day.
    static std::string uptime();
    static std::string uptimeText(std::uint64_t seconds);
    // Bytes (received, sent) summed over the physical and tunnel interfaces.
    static std::pair<std::uint64_t, std::uint64_t> networkBytes();
    // Bytes per second since the previous call; (0, 0) on the first call.
    static std::pair<double, double> networkRate();
    // "%.0f B/s", "%.0f KB/s" or "%.1f MB/s".
    static std::string rate(double bytesPerSecond);
    // Processors online.
    static int activeProcessors();
    // The computer's model from DMI, the processor's name, and the system's pretty name.
    static std::string model();
    static std::string chip();
    static std::string osName();

    // The pure readers, for tests and fuzzing. A /proc/stat text to (busy, total) ticks.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> parseStat(std::string_view text);
    // A /proc/meminfo text to (used, physical) bytes.
    static std::optional<std::pair<std::uint64_t, std::uint64_t>> parseMeminfo(
        std::string_view text);
    // A /proc/net/dev text to (received, sent) bytes of the counted interfaces.
    static std::pair<std::uint64_t, std::uint64_t> parseNetDev(std::string_view text);
    // A CPU list such as "0-3,8-11" to its number of processors; 0 when unreadable.
    static int parseCpuList(std::string_view text);
    // The value of "model name" in a /proc/cpuinfo text.
    static std::string parseCpuinfo(std::string_view text);
    // PRETTY_NAME (else NAME) of an os-release text, unquoted.
    static std::string parseOsRelease(std::string_view text);
    // Whether an interface of that name is listed and counted.
    static bool countedInterface(std::string_view name);
};

}  // namespace quorvant
