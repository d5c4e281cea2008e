/*
 * Reads an IPv4 address with an optional prefix length or dotted mask and reports on the network
 * around it, or lists the smaller subnets it divides into. Addresses are held as 32-bit integers
 * with the first number in the highest byte, so network and broadcast come from plain bit masks.
 * Counts are kept in 64 bits because a /0 holds 2^32 addresses. Input that cannot be read ends in
 * a ToolError, while blank input gives an empty result.
 */
#include "tools/developer/CIDRTool.hpp"

#include <bit>
#include <vector>

#include "core/guide/ParamTune.hpp"
#include "core/util/Split.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

std::vector<ParamTuning> cidrTuning() {
    using namespace tune;
    return {
        {{"prefix"},
         [](ParamTune& r) {
             // The caption's count is 2^(32 - x): a /26 has 2^6 = 64 addresses.
             r.caption([](double x) -> R {
                 return std::string("/").append(F(x, 2)) + " = " + F(std::pow(2.0, 32 - x), 2) +
                        " addresses per subnet";
             });
         }},
    };
}

ToolDeclaration makeDeclaration() {
    return {.id = CIDRTool::kId,
            .title = "Subnet calculator",
            .symbol = "network",
            .layouts = {{.kind = ResultLayout::Kind::list, .modes = {"split"}}},
            .category = ToolCategory::developer,
            .summary = "IPv4 CIDR: network, broadcast, mask, host range and count.",
            .keywords = {"ip", "ipv4", "subnet", "netmask", "network", "cidr"},
            .modes = {{"calc", "Calculate"}, {"split", "Split into subnets"}},
            .parameters = {ToolParameter::number("prefix", "New prefix", 26, 1, 32, 1,
                                                 std::set<std::string>{"split"})},
            .sample = "192.168.1.0/24",
            .modeSamples = {{"split", "10.0.0.0/24"}},
            .tuning = cidrTuning()};
}

// The most subnets a split lists; the rest are counted on one line.
constexpr std::uint64_t kListedSubnets = 1024;

// An unsigned decimal number with an optional "+"; nothing when it does not read or overflows.
std::optional<std::uint64_t> readUnsigned(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value * 10 + d cannot wrap round.
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// A whole number with an optional sign, as the prefix length is read.
std::optional<std::int64_t> readInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A second plus is refused here because readUnsigned would accept it, and "-+5" would then
    // read as -5.
    if (s.empty() || s.front() == '+') return std::nullopt;
    auto magnitude = readUnsigned(s);
    // Within this limit both the cast and the negation fit in 64 signed bits.
    if (!magnitude || *magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    auto value = static_cast<std::int64_t>(*magnitude);
    return negative ? -value : value;
}

std::string binary32(std::uint32_t value) {
    std::string out(32, '0');
    for (int i = 0; i < 32; ++i) {
        // Bit 31 goes to the first character, so the text reads from the highest bit down.
        if (value & (1u << (31 - i))) out[static_cast<std::size_t>(i)] = '1';
    }
    return out;
}

bool isPrivate(std::uint32_t network) {
    return (network & 0xFF000000u) == 0x0A000000u || (network & 0xFFF00000u) == 0xAC100000u ||
           (network & 0xFFFF0000u) == 0xC0A80000u;
}

std::string addressClass(std::uint32_t network) {
    // The old classes follow the first number: below 128 is A, below 192 is B, below 224 is C.
    if (network < 0x80000000u) return "A";
    if (network < 0xC0000000u) return "B";
    if (network < 0xE0000000u) return "C";
    return "D/E";
}

}  // namespace

CIDRTool::CIDRTool() : TextTool(makeDeclaration()) {}

std::optional<std::uint32_t> CIDRTool::parseIP(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    for (auto piece : splitNonEmpty(text, '.')) {
        if (auto n = readUnsigned(piece)) numbers.push_back(*n);
    }
    if (numbers.size() != 4) return std::nullopt;
    std::uint32_t address = 0;
    for (auto n : numbers) {
        // readUnsigned accepts far larger numbers, so the byte range has to be checked before the
        // shift.
        if (n > 255) return std::nullopt;
        address = (address << 8) | static_cast<std::uint32_t>(n);
    }
    return address;
}

std::string CIDRTool::ip(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string CIDRTool::run(const std::string& text, const std::string& mode,
                          const Params& params) const {
    std::string_view input = unicode::trim(text);
    if (input.empty()) return "";

    auto parts = splitNonEmpty(input, '/');
    // Input made only of slashes leaves no pieces, so the first one is not read unchecked.
    std::optional<std::uint32_t> address = parts.empty() ? std::nullopt : parseIP(parts[0]);
    if (!address) throw ToolError::invalidInput("Use IPv4 CIDR like 192.168.1.0/24.");

    // An address without a prefix is treated as a single host.
    int prefix = 32;
    if (parts.size() == 2) {
        // A plain number is tried first; a dotted mask does not read as one and falls to the next
        // branch.
        if (auto n = readInteger(parts[1]); n && *n >= 0 && *n <= 32) {
            prefix = static_cast<int>(*n);
        } else if (auto mask = parseIP(parts[1])) {
            prefix = std::popcount(*mask);
        } else {
            throw ToolError::invalidInput("Prefix must be 0–32 or a dotted mask.");
        }
    }

    // Shifting a 32-bit value by 32 is undefined, so /0 gets its mask separately.
    std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    std::uint32_t network = *address & mask;
    std::uint32_t broadcast = *address | ~mask;

    if (mode == "split") {
        std::int64_t next = params.integer("prefix");
        // Past this check q - prefix lies between 1 and 32, so the shifts below stay within 64
        // bits.
        if (next <= prefix || next > 32) {
            throw ToolError::invalidInput("New prefix must be larger than /" +
                                          std::to_string(prefix) + ".");
        }
        const int q = static_cast<int>(next);
        const std::uint64_t count = std::uint64_t{1} << (q - prefix);
        const std::uint64_t size = std::uint64_t{1} << (32 - q);
        std::string out;
        for (std::uint64_t i = 0; i < count && i < kListedSubnets; ++i) {
            if (i > 0) out += '\n';
            // The sum is formed in 64 bits and stays inside the original network because i is
            // below count, so narrowing loses nothing.
            out += ip(static_cast<std::uint32_t>(network + i * size)) + "/" + std::to_string(q);
        }
        if (count > kListedSubnets)
            out += "\n… " + std::to_string(count - kListedSubnets) + " more";
        return out;
    }

    const std::uint64_t total = std::uint64_t{1} << (32 - prefix);
    std::uint32_t first = network;
    std::uint32_t last = broadcast;
    std::uint64_t usable = total;
    // Up to /30 the network and broadcast addresses are not counted as hosts, so a /24 has 254. A
    // /31 keeps both its addresses and a /32 its one; subtracting 2 there would go wrong.
    if (prefix < 31) {
        first = network + 1;
        last = broadcast - 1;
        usable = total - 2;
    }
    std::string report = "Network     " + ip(network) + "/" + std::to_string(prefix);
    report += "\nMask        " + ip(mask);
    report += "\nWildcard    " + ip(~mask);
    report += "\nBroadcast   " + ip(broadcast);
    report += "\nHosts       " + ip(first) + " – " + ip(last);
    report += "\nUsable      " + std::to_string(usable);
    report += "\nClass       " + addressClass(network) + (isPrivate(network) ? " · private" : "");
    // Shows the address as entered, host bits included, not the network.
    report += "\nBinary      " + binary32(*address);
    return report;
}

}  // namespace quorvant
