/*
 * Produces random numbers, dice rolls, coin flips, list picks and teams as plain text. The
 * constructor declares the modes and parameters; run chooses the helper by mode id, and countOf
 * limits the count before the helper draws. The helpers get their values from random::below and
 * random::shuffle, collect strings and put them together with joined. pick and teams read their
 * lists through items and answer with a prompt when nothing is left in them. A random source that
 * is unavailable reaches the caller as a ToolError.
 */
#include "tools/utility/RandomTool.hpp"

#include <limits>
#include <unordered_set>

#include "core/guide/ParamTune.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/random/Random.hpp"

namespace quorvant {

namespace {

// Draws and output grow with the count; the tool page offers up to this many.
constexpr std::int64_t maxCount = 1000;

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// A count below 1 is quietly raised to 1, while one above the limit is refused, so the helpers can
// rely on 1 to 1000.
std::int64_t countOf(const Params& p) {
    const std::int64_t n = p.integer("count");
    if (n > maxCount) throw ToolError::invalidInput("How many can be at most 1000.");
    return n < 1 ? 1 : n;
}

// A uniform offset in [0, size) for a range of up to 2^64 values.
std::uint64_t offsetBelow(unsigned __int128 size) {
    // For the ranges numbers passes in, this is a size of exactly 2^64, one more than a 64-bit
    // bound can hold; two 32-bit halves fill the 64 bits instead.
    if (size > std::numeric_limits<std::uint64_t>::max()) {
        return (random::below(std::uint64_t{1} << 32) << 32) |
               random::below(std::uint64_t{1} << 32);
    }
    return random::below(static_cast<std::uint64_t>(size));
}

// std::to_string has no 128-bit overload, so the digits are taken from the right: 305 puts 5, then
// 0, then 3 at the front.
std::string decimal(__int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
                 : static_cast<unsigned __int128>(value);
    std::string digits;
    while (magnitude > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return negative ? "-" + digits : digits;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Each line is trimmed and blank ones are dropped, so a line break at the end adds no item.
// Repeated lines stay separate items: a name typed twice has two chances and can be picked twice.
std::vector<std::string> items(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        // Only spaces and tabs are trimmed: a carriage return stays part of its item.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (!line.empty()) out.emplace_back(line);
        start = end + 1;
    }
    return out;
}

std::string numbers(const Params& p, std::int64_t n) {
    const std::int64_t lo = p.integer("min");
    const std::int64_t hi = p.integer("max");
    if (hi < lo) throw ToolError::invalidInput("Min must be ≤ max.");
    // Subtracted in 128 bits, since hi - lo can overflow 64. The + 1 counts both ends: -5 to 5 is
    // 11 values, offsets 0 to 10.
    const unsigned __int128 size =
        static_cast<unsigned __int128>(static_cast<__int128>(hi) - static_cast<__int128>(lo)) + 1;
    std::vector<std::int64_t> values;
    auto drawOne = [&] {
        // The offset alone can exceed a signed 64-bit number, but lo plus the offset is at most
        // hi, so narrowing keeps the value.
        return static_cast<std::int64_t>(static_cast<__int128>(lo) +
                                         static_cast<__int128>(offsetBelow(size)));
    };
    if (p.flag("unique")) {
        // Without this check the loop below would never end: 1 to 5 holds 5 values, so 10 unique
        // ones can't be found.
        if (size < static_cast<unsigned __int128>(n))
            throw ToolError::invalidInput("Range too small for " + std::to_string(n) +
                                          " unique numbers.");
        std::unordered_set<std::int64_t> seen;
        // Repeats are thrown away and drawn again. The costliest case is asking for a whole range:
        // 1000 out of 1000 takes about 7500 draws on average.
        while (values.size() < static_cast<std::size_t>(n)) {
            std::int64_t v = drawOne();
            if (seen.insert(v).second) values.push_back(v);
        }
        random::shuffle(values);
    } else {
        for (std::int64_t i = 0; i < n; ++i) values.push_back(drawOne());
    }
    std::vector<std::string> lines;
    for (std::int64_t v : values) lines.push_back(std::to_string(v));
    return joined(lines, "\n");
}

std::string dice(const Params& p, std::int64_t n) {
    const std::int64_t sides = std::max<std::int64_t>(p.integer("sides"), 2);
    std::vector<std::string> rolls;
    // Up to 1000 rolls of a die with 64-bit sides can add up to more than 64 bits hold.
    __int128 total = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t roll =
            1 + static_cast<std::int64_t>(random::below(static_cast<std::uint64_t>(sides)));
        total += roll;
        rolls.push_back(std::to_string(roll));
    }
    std::string out = joined(rolls, "  ");
    if (n >= 2) out += "\nTotal " + decimal(total);
    return out;
}

std::string coins(std::int64_t n) {
    std::vector<std::string> flips;
    std::int64_t heads = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const bool head = random::below(2) == 0;
        heads += head ? 1 : 0;
        flips.emplace_back(head ? "Heads" : "Tails");
    }
    if (n == 1) return flips.front();
    return joined(flips, ", ") + "\n" + std::to_string(heads) + " heads, " +
           std::to_string(n - heads) + " tails";
}

std::string pick(const std::string& text, const Params& p, std::int64_t n) {
    std::vector<std::string> list = items(text);
    if (list.empty()) return prompt("Type one item per line in the input.");
    std::vector<std::string> chosen;
    if (p.flag("unique")) {
        // Shuffling and then cutting the list picks without repeats. Asking for more than the list
        // holds gives the whole list in random order, not an error as in numbers.
        random::shuffle(list);
        if (static_cast<std::size_t>(n) < list.size()) list.resize(static_cast<std::size_t>(n));
        chosen = std::move(list);
    } else {
        for (std::int64_t i = 0; i < n; ++i) chosen.push_back(list[random::below(list.size())]);
    }
    return joined(chosen, "\n");
}

std::string teams(const std::string& text, std::int64_t n) {
    std::vector<std::string> names = items(text);
    if (names.empty()) return prompt("Type one name per line in the input.");
    random::shuffle(names);
    const std::size_t teamCount = n >= 2 ? static_cast<std::size_t>(n) : 2;
    std::vector<std::string> blocks;
    for (std::size_t k = 0; k < teamCount; ++k) {
        std::string block = "Team " + std::to_string(k + 1) + "\n";
        std::vector<std::string> members;
        // Deals the shuffled names round like cards, so team sizes differ by at most one: 6 names
        // in 4 teams give team 1 positions 0 and 4, team 2 positions 1 and 5, and the others one
        // each. With more teams than names, the last blocks are only a heading.
        for (std::size_t i = k; i < names.size(); i += teamCount)
            members.push_back("  " + names[i]);
        block += joined(members, "\n");
        blocks.push_back(std::move(block));
    }
    return joined(blocks, "\n\n");
}

// The sliders cover less than the parameters allow: 20 against 1000 for the count, 100 against
// 1000 for the sides.
std::vector<ParamTuning> randomTuning() {
    using namespace tune;
    return {
        {{"count"}, [](ParamTune& r) { r.slider(1, 20); }},
        {{"sides"},
         [](ParamTune& r) {
             r.slider(2, 100).presets({{"d4", 4},
                                       {"d6", 6},
                                       {"d8", 8},
                                       {"d10", 10},
                                       {"d12", 12},
                                       {"d20", 20},
                                       {"d100", 100}});
         }},
    };
}

}  // namespace

// The mode ids must match the ones run compares and those passed to only. The upper limit of the
// count equals maxCount and has to move with it.
RandomTool::RandomTool()
    : TextTool(
          {.id = RandomTool::kId,
           .title = "Random",
           .symbol = "dice",
           .layouts = {{.kind = ResultLayout::Kind::list, .modes = {"pick"}}},
           .category = ToolCategory::utilities,
           .summary = "Random numbers, dice, coin flips, and picking from a list.",
           .keywords = {"dice", "coin", "flip", "roll", "pick", "raffle", "winner", "shuffle",
                        "lottery"},
           .modes = {{"number", "Number"},
                     {"dice", "Dice"},
                     {"coin", "Coin"},
                     {"pick", "Pick from list"},
                     {"teams", "Split into teams"}},
           .parameters =
               {
                   ToolParameter::number("min", "Min", 1, -1e12, 1e9, 1, only({"number"})),
                   ToolParameter::number("max", "Max", 100, -1e12, 1e9, 1, only({"number"})),
                   ToolParameter::number("count", "How many", 1, 1, 1000, 1,
                                         only({"number", "dice", "coin", "pick", "teams"})),
                   ToolParameter::number("sides", "Sides", 6, 2, 1000, 1, only({"dice"})),
                   ToolParameter::toggle("unique", "No repeats", true, only({"number", "pick"})),
               },
           .sample = "Ana\nBen\nChloe\nDev\nEmi\nFinn",
           .tuning = randomTuning(),
           .keepsHistory = true},
          false) {}

std::string RandomTool::run(const std::string& text, const std::string& mode,
                            const Params& p) const {
    try {
        if (mode == "number") {
            // Min and max are checked before the count, so "Min must be ≤ max." comes first.
            const std::int64_t lo = p.integer("min");
            const std::int64_t hi = p.integer("max");
            if (hi < lo) throw ToolError::invalidInput("Min must be ≤ max.");
            return numbers(p, countOf(p));
        }
        // countOf runs while the arguments are built, so a count that is too high fails before
        // pick or teams look at an empty list.
        if (mode == "dice") return dice(p, countOf(p));
        if (mode == "coin") return coins(countOf(p));
        if (mode == "pick") return pick(text, p, countOf(p));
        if (mode == "teams") return teams(text, countOf(p));
    } catch (const random::Unavailable& e) {
        throw ToolError::unavailable(e.what());
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
