/*
 * Turns one typed integer into a report of the same value in decimal, hex, octal, grouped binary
 * and a chosen base, followed by its bit length. The run method strips blanks and a minus sign,
 * settles the base from the mode or from the digits themselves, and parses the rest into an
 * unsigned 64-bit magnitude. The sign stays apart from that magnitude and is put back in front of
 * each written form. Text that doesn't parse in the settled base raises an invalid-input error,
 * while blank text gives an empty result.
 */
#include "tools/developer/NumberBase.hpp"

#include <bit>
#include <cstdint>
#include <optional>

#include "core/guide/ParamTune.hpp"
#include "core/util/Quote.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

std::vector<ParamTuning> baseTuning() {
    using namespace tune;
    return {
        {{"custom"},
         [](ParamTune& r) {
             // The limits are copied out here so that the caption holds its own values and no
             // reference to `r`.
             const double lo = r.lo;
             const double hi = r.hi;
             r.presets({{"Base 32", 32}, {"Base 36", 36}}).caption([lo, hi](double x) -> R {
                 // A base needs 2 to 36 digit symbols.
                 long long base = clampedInt(within(x, lo, hi), 2, 36);
                 std::string digits;
                 // Remainders come lowest digit first, so each goes to the front: in base 36, 255
                 // leaves 3, then 7, giving "73".
                 for (int n = 255; n > 0; n /= static_cast<int>(base))
                     digits.insert(digits.begin(),
                                   "0123456789abcdefghijklmnopqrstuvwxyz"[n % base]);
                 return "Also shows each number in base " + F(x, 2) + " — e.g. 255 = " + digits;
             });
         }},
    };
}

// The numeric mode ids are themselves the bases: run parses them with modeNumber, so an id changed
// here changes the base that is read.
ToolDeclaration makeDeclaration() {
    return {.id = NumberBase::kId,
            .title = "Number base",
            .symbol = "01.square",
            .category = ToolCategory::developer,
            .summary = "Binary, octal, decimal and hex, with any base 2–36.",
            .keywords = {"binary", "hex", "octal", "decimal", "radix", "convert"},
            .modes = {{"auto", "Auto-detect"},
                      {"2", "From binary"},
                      {"8", "From octal"},
                      {"10", "From decimal"},
                      {"16", "From hex"}},
            .parameters = {ToolParameter::number("custom", "Also show base", 36, 2, 36, 1)},
            .sample = "255",
            .modeSamples = {{"2", "11111111"}, {"8", "377"}, {"16", "FF"}},
            .tuning = baseTuning()};
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// 99 lies above the highest base, 36, so a character that is no digit fails the same `d >= base`
// test as a digit too large for the base.
int digitValue(char c) {
    c = lowerAscii(c);
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

// The mode id as a whole number (optional sign, ASCII digits, 64-bit range).
std::optional<std::int64_t> modeNumber(const std::string& mode) {
    std::size_t i = 0;
    bool negative = false;
    if (i < mode.size() && (mode[i] == '+' || mode[i] == '-')) negative = mode[i++] == '-';
    // An empty id or a sign alone is no number.
    if (i == mode.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < mode.size(); ++i) {
        if (mode[i] < '0' || mode[i] > '9') return std::nullopt;
        int d = mode[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. The magnitude stays
        // within INT64_MAX, so negating it can't overflow either.
        if (value > (INT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

// "_" and spaces may stand anywhere in a number and are passed over where they stand, so a long
// text is read in place and given up at its first wrong digit rather than copied first.
bool isFiller(char c) {
    return c == '_' || c == ' ';
}

std::size_t skipFiller(std::string_view text, std::size_t at) {
    while (at < text.size() && isFiller(text[at])) ++at;
    return at;
}

// None for text without digits, for a digit outside the base and for a value past 64 bits. A
// leading "+" is accepted, but a minus must be removed by the caller.
std::optional<std::uint64_t> readUnsigned(std::string_view text, int base) {
    std::size_t at = skipFiller(text, 0);
    if (at < text.size() && text[at] == '+') at = skipFiller(text, at + 1);
    if (at == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    const auto b = static_cast<std::uint64_t>(base);
    for (; at < text.size(); at = skipFiller(text, at + 1)) {
        int d = digitValue(text[at]);
        if (d >= base) return std::nullopt;
        auto digit = static_cast<std::uint64_t>(d);
        // The division keeps the test itself from wrapping. In base 10, 1844674407370955161 may
        // still take a final 5, which gives UINT64_MAX, but not a 6.
        if (value > (UINT64_MAX - digit) / b) return std::nullopt;
        value = value * b + digit;
    }
    return value;
}

// `base` must lie from 2 to 36: base 1 would never bring the value down to 0, and a larger one
// would index past the digits.
std::string inBase(std::uint64_t value, int base, bool upper) {
    const char* digits =
        upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value == 0) return "0";
    std::string out;
    while (value > 0) {
        out.insert(out.begin(), digits[value % static_cast<std::uint64_t>(base)]);
        value /= static_cast<std::uint64_t>(base);
    }
    return out;
}

std::string groupedBinary(std::uint64_t value) {
    std::string bits = inBase(value, 2, false);
    std::string out;
    // The first group takes the odd bits so that the later ones are full: 37 is "100101", so the
    // lead is 2 and the result "10 0101".
    std::size_t lead = bits.size() % 4 == 0 ? 4 : bits.size() % 4;
    out += bits.substr(0, lead);
    // Appended apart: GCC 12 misreports " " + std::string (-Wrestrict).
    for (std::size_t i = lead; i < bits.size(); i += 4) (out += ' ') += bits.substr(i, 4);
    return out;
}

}  // namespace

NumberBase::NumberBase() : TextTool(makeDeclaration()) {}

std::string NumberBase::run(const std::string& text, const std::string& mode,
                            const Params& params) const {
    std::string_view digits = unicode::trim(text);
    std::size_t at = skipFiller(digits, 0);
    // Text of nothing but filler counts as blank too. Past this point `digits` has a first
    // character, which front() needs.
    if (at == digits.size()) return "";
    digits.remove_prefix(at);

    bool negative = false;
    if (digits.front() == '-') {
        negative = true;
        digits.remove_prefix(skipFiller(digits, 1));
    }

    int base = 10;
    if (mode == "auto") {
        std::size_t first = skipFiller(digits, 0);
        // Filler may split the prefix as well: in "0_xFF" the "x" is found at 2, base 16 is chosen
        // and "FF" is left to read.
        std::size_t second = skipFiller(digits, first + 1);
        if (second < digits.size() && digits[first] == '0') {
            switch (lowerAscii(digits[second])) {
                case 'x':
                    base = 16;
                    break;
                case 'b':
                    base = 2;
                    break;
                case 'o':
                    base = 8;
                    break;
            }
        }
        if (base != 10) {
            digits.remove_prefix(second + 1);
        } else if (digits.find_first_of("abcdefABCDEF") != std::string_view::npos) {
            // Without a prefix, one letter from a to f is enough to mean hex: "12" is read as
            // decimal, "1f" as 31.
            base = 16;
        }
    } else if (auto n = modeNumber(mode)) {
        // Bases beyond the listed modes work as well, such as "7". A mode that is neither "auto"
        // nor a number leaves base 10 in force.
        if (*n < 2 || *n > 36) {
            throw ToolError::invalidInput("The base must be a whole number from 2 to 36.");
        }
        base = static_cast<int>(*n);
    }

    auto value = readUnsigned(digits, base);
    if (!value) {
        throw ToolError::invalidInput(quote::input(text) + " isn’t a valid base-" +
                                      std::to_string(base) + " number (max 64-bit).");
    }

    auto extra = params.integer("custom");
    // Clamped before the cast and before inBase, which relies on a base from 2 to 36.
    int custom = static_cast<int>(extra < 2 ? 2 : extra > 36 ? 36 : extra);
    std::string sign = negative ? "-" : "";
    std::string report = "Decimal   " + sign + inBase(*value, 10, false);
    report += "\nHex       " + sign + "0x" + inBase(*value, 16, true);
    report += "\nOctal     " + sign + "0o" + inBase(*value, 8, false);
    report += "\nBinary    " + sign + groupedBinary(*value);
    report += "\nBase " + std::to_string(custom) + "   " + sign + inBase(*value, custom, false);
    // The position of the highest set bit: 255 has 56 leading zeros, so 8 bits, and zero has 64,
    // so 0.
    report += "\nBits      " + std::to_string(64 - std::countl_zero(*value));
    return report;
}

}  // namespace quorvant
