/*
 * Reads load, memory, disk, battery, heat, network and identity data from /proc, /sys and a few
 * system calls. The text parsers are separate from the methods that read the files, so they can be
 * given text directly, and the file locations come from replaceable roots. Most readings stand
 * alone, but cpu and networkRate compare against the sample stored by the previous call, which is
 * shared across the process and guarded by a mutex for each. Data that is missing or malformed
 * gives an empty, zero or default result instead of an exception.
 */
#include "tools/computer/SystemStats.hpp"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quorvant {

namespace {

std::mutex rootsLock;
SystemStats::Roots& currentRoots() {
    static SystemStats::Roots roots;
    return roots;
}

// Guards lastCpu, the busy and total ticks of the latest successful cpu call, whoever made it.
std::mutex cpuLock;
std::optional<std::pair<std::uint64_t, std::uint64_t>> lastCpu;

std::mutex netLock;
struct NetSample {
    // Byte totals at the moment given by the steady clock, which doesn't jump when the system time
    // is changed.
    std::uint64_t received, sent;
    std::chrono::steady_clock::time_point at;
};
std::optional<NetSample> lastNet;

// The first 1 MiB of a file; /proc and /sys files are small, and a made-up tree may not be.
std::optional<std::string> readSmall(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads up to a fixed limit instead of asking for the size first, because /proc files report a
    // size of 0. A shorter file sets the stream's fail bit, but gcount still tells how much
    // arrived.
    std::string text(1 << 20, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string trimmedFile(const Path& path) {
    auto text = readSmall(path);
    // A file that can't be read and one that is blank both give an empty string, so callers test
    // for emptiness alone.
    return text ? std::string(trim(*text)) : std::string();
}

template <typename T>
std::optional<T> number(std::string_view s) {
    s = trim(s);
    T value{};
    // The whole trimmed text must be the number: "12kB", an empty string and a value too large for
    // T all give nothing.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Splits a line into fields separated by spaces and tabs.
std::vector<std::string_view> fields(std::string_view line) {
    // The fields are views into the line, so the text behind it has to outlive them.
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

template <typename F>
void eachLine(std::string_view text, F&& f) {
    // The callback returns false to stop early. A last line without a newline is still visited,
    // and a final newline doesn't add an empty line.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (!f(text.substr(at, end - at))) return;
        at = end + 1;
    }
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // The test subtracts instead of adding, so it can't overflow itself; a sum that would wrap
    // stays at the maximum.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::string fixed(double x, int digits) {
    // std::to_chars ignores the locale, so the decimal sign is a point everywhere. A number too
    // long for the buffer gives "0".
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, digits);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

}  // namespace

const SystemStats::Roots& SystemStats::roots() {
    std::lock_guard lock(rootsLock);
    return currentRoots();
}

// The stored samples are dropped with the old roots, since counters from two different trees can't
// be subtracted from one another. The locks are taken one after another and no two are held
// together.
void SystemStats::setRoots(Roots roots) {
    {
        std::lock_guard lock(rootsLock);
        currentRoots() = std::move(roots);
    }
    {
        std::lock_guard lock(cpuLock);
        lastCpu.reset();
    }
    std::lock_guard lock(netLock);
    lastNet.reset();
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> SystemStats::parseStat(
    std::string_view text) {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> result;
    eachLine(text, [&](std::string_view line) {
        auto f = fields(line);
        // The comparison is exact, so the per-core lines "cpu0", "cpu1" and so on are passed over
        // in favour of the summary line.
        if (f.empty() || f[0] != "cpu") return true;
        // user nice system idle iowait irq softirq steal (guest time is inside user already)
        std::uint64_t v[8] = {};
        for (std::size_t i = 0; i < 8; ++i) {
            // The first four counters are required; later ones that are absent count as 0.
            if (i + 1 >= f.size()) {
                if (i < 4) return false;
                break;
            }
            auto n = number<std::uint64_t>(f[i + 1]);
            if (!n) return false;
            v[i] = *n;
        }
        std::uint64_t busy = 0;
        // Idle (3) and iowait (4) are left out of busy and added to the total below. For "cpu 100
        // 0 50 800 50 0 0 0", busy is 150 and the total 1000.
        for (int i : {0, 1, 2, 5, 6, 7}) busy = saturatingAdd(busy, v[i]);
        std::uint64_t total = saturatingAdd(saturatingAdd(busy, v[3]), v[4]);
        result = std::make_pair(busy, total);
        return false;
    });
    return result;
}

double SystemStats::cpu() {
    auto text = readSmall(roots().proc / "stat");
    auto sample = text ? parseStat(*text) : std::nullopt;
    if (!sample) return 0;
    auto [busy, total] = *sample;
    std::lock_guard lock(cpuLock);
    double load;
    // Without an earlier sample, or when the counters stood still or went back, the load is the
    // average since the counters began. The same test keeps the unsigned subtractions below from
    // wrapping and the divisor above 0. From (150, 1000) to (200, 1100) the load is 50 / 100 =
    // 0.5.
    if (!lastCpu || lastCpu->second >= total || lastCpu->first > busy)
        load = static_cast<double>(busy) / static_cast<double>(total == 0 ? 1 : total);
    else
        load = static_cast<double>(busy - lastCpu->first) /
               static_cast<double>(total - lastCpu->second);
    lastCpu = sample;
    return std::clamp(load, 0.0, 1.0);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> SystemStats::parseMeminfo(
    std::string_view text) {
    std::optional<std::uint64_t> total, available;
    eachLine(text, [&](std::string_view line) {
        auto f = fields(line);
        if (f.size() < 2) return true;
        auto kb = number<std::uint64_t>(f[1]);
        // The file counts in units of 1024 bytes; a value that would overflow when multiplied is
        // skipped like an unreadable one.
        if (!kb || *kb > UINT64_MAX / 1024) return true;
        if (f[0] == "MemTotal:") total = *kb * 1024;
        if (f[0] == "MemAvailable:") available = *kb * 1024;
        // Stops once both values are known, as the remaining lines don't matter.
        return !(total && available);
    });
    if (!total || !available) return std::nullopt;
    // Used is the total less what is available, so cache that can be reclaimed isn't counted.
    // 16000 kB in total with 6000 available gives 10000 kB, returned as 10240000 bytes. The
    // minimum prevents wrapping if available is the larger.
    return std::make_pair(*total - std::min(*total, *available), *total);
}

std::pair<std::uint64_t, std::uint64_t> SystemStats::memory() {
    auto text = readSmall(roots().proc / "meminfo");
    auto m = text ? parseMeminfo(*text) : std::nullopt;
    return m.value_or(std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
}

std::optional<std::pair<std::int64_t, std::int64_t>> SystemStats::disk() {
    struct statvfs s {};
    if (::statvfs(roots().disk.c_str(), &s) != 0) return std::nullopt;
    // f_bavail leaves out blocks reserved for the superuser, so this is the space an ordinary user
    // can fill. The products are formed in long double because they could overflow 64-bit integers
    // before the range check.
    auto available = static_cast<long double>(s.f_bavail) * s.f_frsize;
    auto total = static_cast<long double>(s.f_blocks) * s.f_frsize;
    if (total <= 0 || total > static_cast<long double>(INT64_MAX)) return std::nullopt;
    return std::make_pair(static_cast<std::int64_t>(available), static_cast<std::int64_t>(total));
}

std::optional<SystemStats::Battery> SystemStats::battery() {
    const Path supplies = roots().sys / "class" / "power_supply";
    std::error_code ec;
    std::vector<Path> names;
    for (auto it = std::filesystem::directory_iterator(supplies, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        names.push_back(it->path());
    // Directory order is unspecified; sorting makes the choice of battery the same from call to
    // call.
    std::sort(names.begin(), names.end());
    bool mains = false;
    // Mains power is settled in a pass of its own, because a battery may sort ahead of the
    // adapter.
    for (const auto& p : names)
        if (trimmedFile(p / "type") == "Mains" && trimmedFile(p / "online") == "1") mains = true;
    for (const auto& p : names) {
        if (trimmedFile(p / "type") != "Battery") continue;
        // A supply without a "present" file reads as empty here and is still considered; a plain 0
        // rules it out.
        if (trimmedFile(p / "present") == "0") continue;
        auto capacity = number<int>(trimmedFile(p / "capacity"));
        // The first battery with a readable capacity is the one reported; further ones are not
        // added to it.
        if (!capacity) continue;
        Battery b;
        b.percent = std::clamp(*capacity, 0, 100);
        const std::string status = trimmedFile(p / "status");
        b.onAC = mains || status == "Charging" || status == "Full";
        // Energy in µWh with power in µW, or charge in µAh with current in µA.
        auto now = number<double>(trimmedFile(p / "energy_now"));
        auto full = number<double>(trimmedFile(p / "energy_full"));
        auto rate = number<double>(trimmedFile(p / "power_now"));
        // The three values are replaced together, so energy is never divided by a current or
        // charge by a power.
        if (!now || !rate) {
            now = number<double>(trimmedFile(p / "charge_now"));
            full = number<double>(trimmedFile(p / "charge_full"));
            rate = number<double>(trimmedFile(p / "current_now"));
        }
        if (now && rate && *rate > 0) {
            // With 30 Wh held, 50 Wh when full and a rate of 10 W, this gives 30 / 10 = 3 hours on
            // battery, or (50 - 30) / 10 = 2 hours on mains.
            double hours = b.onAC ? (full ? (*full - *now) / *rate : 0) : *now / *rate;
            double minutes = std::floor(hours * 60);
            // Less than a minute, as with a full battery, leaves the estimate unset; the upper
            // bound keeps the conversion to int in range.
            if (minutes >= 1 && minutes < 1e6) b.minutes = static_cast<int>(minutes);
        }
        return b;
    }
    return std::nullopt;
}

std::string SystemStats::thermal() {
    const Path zones = roots().sys / "class" / "thermal";
    std::error_code ec;
    // An index into the names below. It only rises, so the hottest finding over the zones decides
    // the result.
    int state = 0;
    for (auto it = std::filesystem::directory_iterator(zones, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const Path zone = it->path();
        if (zone.filename().string().rfind("thermal_zone", 0) != 0) continue;
        auto temp = number<long>(trimmedFile(zone / "temp"));
        if (!temp) continue;
        for (int i = 0; i < 64; ++i) {
            const std::string n = std::to_string(i);
            auto type = trimmedFile(zone / ("trip_point_" + n + "_type"));
            // Trip points are numbered from 0, so the first missing type ends the list for this
            // zone.
            if (type.empty()) break;
            auto trip = number<long>(trimmedFile(zone / ("trip_point_" + n + "_temp")));
            // A trip point at or below zero is ignored, as otherwise an unset one would count as
            // reached at ordinary temperatures.
            if (!trip || *trip <= 0 || *temp < *trip) continue;
            // At 85000 (thousandths of a degree) with a passive point at 80000 and a critical one
            // at 100000, only the passive one is reached: state 1, "Fair". Other types, such as
            // "active", count as 0.
            int reached = type == "critical" ? 3 : type == "hot" ? 2 : type == "passive" ? 1 : 0;
            state = std::max(state, reached);
        }
    }
    static const char* names[] = {"Nominal", "Fair", "Serious", "Critical"};
    return names[state];
}

bool SystemStats::countedInterface(std::string_view name) {
    // Matches the start of the name: "enp3s0" and "wlan0" count, while "lo" and "veth1" don't.
    // Names shorter than a prefix are handled too, since substr stops at the end.
    for (std::string_view prefix : {"en", "eth", "wl", "tun", "wg", "br"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::vector<std::pair<std::string, std::string>> SystemStats::addresses() {
    std::vector<std::pair<std::string, std::string>> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs also lists interfaces that have no address, with a null pointer in its place.
        if (!a->ifa_addr || !a->ifa_name) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if (!countedInterface(a->ifa_name)) continue;
        char host[1025];
        // getnameinfo wants the exact size for the family, which the generic sockaddr doesn't
        // tell. NI_NUMERICHOST keeps it to formatting, without a name lookup.
        socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (::getnameinfo(a->ifa_addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        std::string text(host);
        // Link-local IPv6 addresses are left out, as they are of no use beyond the local link.
        if (text.rfind("fe80", 0) == 0) continue;
        out.emplace_back(a->ifa_name, std::move(text));
    }
    ::freeifaddrs(list);
    return out;
}

std::string SystemStats::uptimeText(std::uint64_t s) {
    // Under a day it shows hours and minutes, from then on days and hours: 5400 seconds is "1h
    // 30m" and 93600 is "1d 2h".
    if (s < 86400) return std::to_string(s / 3600) + "h " + std::to_string((s % 3600) / 60) + "m";
    return std::to_string(s / 86400) + "d " + std::to_string((s % 86400) / 3600) + "h";
}

std::string SystemStats::uptime() {
    auto text = readSmall(roots().proc / "uptime");
    std::uint64_t seconds = 0;
    if (text) {
        auto f = fields(trim(*text));
        if (!f.empty()) {
            // The first field is the uptime with a fraction, such as "5400.25"; cutting at the
            // point lets it parse as an integer. Text that doesn't parse counts as 0 seconds.
            auto whole = f[0].substr(0, f[0].find('.'));
            seconds = number<std::uint64_t>(whole).value_or(0);
        }
    }
    return uptimeText(seconds);
}

std::pair<std::uint64_t, std::uint64_t> SystemStats::parseNetDev(std::string_view text) {
    std::uint64_t received = 0, sent = 0;
    eachLine(text, [&](std::string_view line) {
        // The two header lines have no colon and drop out here. Splitting at the colon also copes
        // with a counter that follows it without a space.
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        auto name = trim(line.substr(0, colon));
        // Bridges carry what their members already counted.
        if (!countedInterface(name) || name.substr(0, 2) == "br") return true;
        auto f = fields(line.substr(colon + 1));
        if (f.size() < 9) return true;
        // After the name come eight receive columns and then the transmit ones, so bytes received
        // are field 0 and bytes sent field 8. Both must parse, or the line adds to neither sum.
        auto rx = number<std::uint64_t>(f[0]);
        auto tx = number<std::uint64_t>(f[8]);
        if (!rx || !tx) return true;
        received = saturatingAdd(received, *rx);
        sent = saturatingAdd(sent, *tx);
        return true;
    });
    return {received, sent};
}

std::pair<std::uint64_t, std::uint64_t> SystemStats::networkBytes() {
    auto text = readSmall(roots().proc / "net" / "dev");
    return text ? parseNetDev(*text) : std::make_pair(std::uint64_t{0}, std::uint64_t{0});
}

std::pair<double, double> SystemStats::networkRate() {
    auto [received, sent] = networkBytes();
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(netLock);
    std::pair<double, double> rates{0, 0};
    // The first call has nothing to compare with and gives 0. So does a total that fell, for
    // instance because an interface went away; unsigned subtraction would turn that into a huge
    // rate.
    if (lastNet && now > lastNet->at && received >= lastNet->received && sent >= lastNet->sent) {
        double seconds = std::chrono::duration<double>(now - lastNet->at).count();
        rates = {static_cast<double>(received - lastNet->received) / seconds,
                 static_cast<double>(sent - lastNet->sent) / seconds};
    }
    // Stored even when no rate could be worked out, so the next call has a fresh baseline. Each
    // caller moves it, so the span measured runs from the last call made by anyone.
    lastNet = NetSample{received, sent, now};
    return rates;
}

std::string SystemStats::rate(double x) {
    // Written as a negated comparison so that NaN becomes 0 along with negative values.
    if (!(x >= 0)) x = 0;
    if (x < 1024) return fixed(x, 0) + " B/s";
    if (x < 1048576) return fixed(x / 1024, 0) + " KB/s";
    // 2621440 / 1048576 gives "2.5 MB/s".
    return fixed(x / 1048576, 1) + " MB/s";
}

int SystemStats::parseCpuList(std::string_view text) {
    text = trim(text);
    if (text.empty()) return 0;
    long count = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        auto part = text.substr(at, comma - at);
        auto dash = part.find('-');
        auto first = number<long>(part.substr(0, dash));
        // A part without a dash is a range of one. "0-3,8" counts 4 + 1 = 5.
        auto last = dash == std::string_view::npos ? first : number<long>(part.substr(dash + 1));
        // One bad part, including the empty one after a trailing comma, makes the whole list count
        // as 0. The limit on a range applies before it is added, so the sum can't overflow.
        if (!first || !last || *first < 0 || *last < *first || *last - *first > 1 << 20) return 0;
        count += *last - *first + 1;
        if (count > 1 << 20) return 0;
        at = comma + 1;
    }
    return static_cast<int>(count);
}

int SystemStats::activeProcessors() {
    int n = parseCpuList(trimmedFile(roots().sys / "devices" / "system" / "cpu" / "online"));
    // 0 means the list was missing or malformed; at least one processor must be running this code.
    return n > 0 ? n : 1;
}

std::string SystemStats::parseCpuinfo(std::string_view text) {
    std::string name;
    eachLine(text, [&](std::string_view line) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        auto key = trim(line.substr(0, colon));
        // Case matters: x86 has a lowercase "model" line that holds just a number and must not
        // match "Model".
        if (key != "model name" && key != "Model" && key != "Hardware") return true;
        name = std::string(trim(line.substr(colon + 1)));
        // A "model name" line ends the search at once. "Model" and "Hardware" are kept for want of
        // better, and a later match replaces them.
        return key != "model name";
    });
    return name;
}

std::string SystemStats::parseOsRelease(std::string_view text) {
    std::string pretty, plain;
    eachLine(text, [&](std::string_view line) {
        auto eq = line.find('=');
        if (eq == std::string_view::npos) return true;
        auto key = line.substr(0, eq);
        auto value = trim(line.substr(eq + 1));
        // One pair of matching quotes is removed. The length check keeps a lone quote character
        // from being taken as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "PRETTY_NAME") pretty = value;
        if (key == "NAME") plain = value;
        return true;
    });
    return pretty.empty() ? plain : pretty;
}

std::string SystemStats::model() {
    const Path dmi = roots().sys / "class" / "dmi" / "id";
    std::string vendor = trimmedFile(dmi / "sys_vendor");
    std::string product = trimmedFile(dmi / "product_name");
    if (product.empty()) return vendor;
    // Some products already begin with the vendor's name, which would otherwise appear twice. If
    // one of the two is missing, the other is returned alone.
    if (vendor.empty() || product.rfind(vendor, 0) == 0) return product;
    return vendor + " " + product;
}

std::string SystemStats::chip() {
    auto text = readSmall(roots().proc / "cpuinfo");
    return text ? parseCpuinfo(*text) : std::string();
}

std::string SystemStats::osName() {
    auto text = readSmall(roots().osRelease);
    std::string name = text ? parseOsRelease(*text) : std::string();
    // A name is guaranteed here, unlike in model and chip, whose empty results leave their rows
    // out of the overview.
    return name.empty() ? "Linux" : name;
}

}  // namespace quorvant
