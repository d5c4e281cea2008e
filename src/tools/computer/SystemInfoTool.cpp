/*
 * Turns the readings of SystemStats into plain text, either an overview of the computer or a list
 * of its network addresses. The overview first measures processor load, which takes two samples
 * with a cancellable wait between them, then gathers label and value rows and hands them to
 * overviewReport for layout. The report builders take their data as arguments and read nothing
 * from the system themselves. Readings that are missing mostly show up as missing rows, not as
 * errors.
 */
#include "tools/computer/SystemInfoTool.hpp"

#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/locale/NumberFormat.hpp"
#include "tools/computer/SystemStats.hpp"

namespace quorvant {

namespace {

// Pads with spaces to 11 characters so that the values line up; a longer name keeps its full
// length, since resizing to 11 alone would cut it.
std::string label(const std::string& name) {
    std::string out = name;
    out.resize(std::max<std::size_t>(11, out.size()), ' ');
    return out;
}

std::string percent(double x) {
    return locale::formatDecimal(std::round(x), 0).value_or(std::to_string(std::lround(x))) + "%";
}

// Waits, or ends the run when it is cancelled meanwhile.
void pause(std::chrono::milliseconds span, std::stop_token stop) {
    // The mutex and condition variable are local because nobody notifies them: the wait ends
    // through the time limit or the stop token. The predicate stays false so that a spurious
    // wakeup doesn't shorten the pause.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, span, [] { return false; });
    if (stop.stop_requested()) throw Cancelled();
}

}  // namespace

SystemInfoTool::SystemInfoTool()
    : Tool({.id = SystemInfoTool::kId,
            .title = "System info",
            .symbol = "cpu",
            .layouts = {{.kind = ResultLayout::Kind::list, .modes = {"network"}}},
            .category = ToolCategory::mac,
            .summary = "CPU, memory, disk, battery, uptime, IP addresses and computer model at a "
                       "glance.",
            .keywords = {"system monitor", "cpu", "ram", "memory", "disk space", "battery",
                         "ip address", "uptime", "computer model", "specs", "about this computer"},
            .modes = {{"overview", "Overview"}, {"network", "Network"}},
            .inputKind = InputKind::none()}) {}

std::string SystemInfoTool::memoryBytes(std::uint64_t bytes) {
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1024)
        return locale::formatDecimal(static_cast<double>(bytes), 0).value_or("0") + " bytes";
    double value = static_cast<double>(bytes);
    int unit = -1;
    // 16 GB is 2^34 bytes: three divisions by 1024 leave 16 with unit at 2, "GB". The largest
    // 64-bit value comes down to about 16 at index 5, so the table is long enough.
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    // KB gets no decimals, MB one and larger units two; the check below drops them when the value
    // is within 0.005 of a whole number.
    int digits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    // Whole sizes (16 GB of memory) read without a fraction.
    if (std::fabs(value - std::round(value)) < 0.005) digits = 0;
    return locale::formatDecimal(value, digits).value_or("0") + " " + units[unit];
}

std::string SystemInfoTool::overviewReport(
    const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string out;
    for (const auto& [name, value] : rows) {
        // A machine that doesn't tell (no DMI model in a container) gets no row, not a blank one.
        if (value.empty()) continue;
        if (!out.empty()) out += '\n';
        out += label(name) + value;
    }
    return out;
}

std::string SystemInfoTool::networkReport(
    const std::vector<std::pair<std::string, std::string>>& list, const std::string& hostname) {
    std::string out;
    for (const auto& [name, address] : list) {
        // Names are cut or padded to 8 characters to keep the address column straight, so
        // "wlp0s20f3" shows as "wlp0s20f".
        std::string n = name.substr(0, 8);
        n.resize(8, ' ');
        out += n + " " + address + "\n";
    }
    if (list.empty()) out += "No network addresses.\n";
    return out + "Hostname " + hostname;
}

ToolResult SystemInfoTool::perform(const ToolInput&, const std::string& mode, const Params&,
                                   const ToolContext& context) const {
    if (mode == "network") {
        // The zeroed buffer and the length one short of it keep the name terminated even if
        // gethostname truncates it.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        return ToolResult::makeText(networkReport(SystemStats::addresses(), host));
    }
    // The first call just sets the baseline and its result is dropped. The second gives the load
    // over the pause; without the first it could cover a far longer span.
    SystemStats::cpu();
    pause(std::chrono::milliseconds(300), context.stop);
    const double load = SystemStats::cpu();

    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Model", SystemStats::model());
    rows.emplace_back("Chip", SystemStats::chip());
    rows.emplace_back("Linux", SystemStats::osName());
    rows.emplace_back("CPU", percent(load * 100) + " of " +
                                 std::to_string(SystemStats::activeProcessors()) + " cores");
    auto [used, physical] = SystemStats::memory();
    rows.emplace_back("Memory", memoryBytes(used) + " of " + memoryBytes(physical) + " used");
    if (auto disk = SystemStats::disk())
        rows.emplace_back("Disk", locale::formatByteCount(disk->first) + " free of " +
                                      locale::formatByteCount(disk->second));
    if (auto b = SystemStats::battery()) {
        std::string value =
            std::to_string(b->percent) + "% " + (b->onAC ? "charging" : "on battery");
        // The estimate is optional. 95 minutes reads "1h 35m", followed by "to full" on mains
        // power or "left" on battery.
        if (b->minutes)
            value += " \u00B7 " + std::to_string(*b->minutes / 60) + "h " +
                     std::to_string(*b->minutes % 60) + "m " + (b->onAC ? "to full" : "left");
        rows.emplace_back("Battery", value);
    }
    rows.emplace_back("Thermal", SystemStats::thermal());
    rows.emplace_back("Uptime", SystemStats::uptime());
    return ToolResult::makeText(overviewReport(rows));
}

}  // namespace quorvant
