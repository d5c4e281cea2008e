/*
 * Turns typed text into number words, a cheque amount, a Roman numeral or its value, a factor
 * report, a GCD and LCM or a factorial. NumberTool::run trims the text, drops its commas and hands
 * the rest to the helper for the chosen mode. The helpers parse that text themselves and throw
 * ToolError::invalidInput, with a sentence for the user, when it does not suit them. Nothing but
 * constant tables outlives a call, so the modes do not depend on one another.
 */
#include "tools/utility/NumberTool.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "core/util/Number.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/Primes.hpp"
#include "tools/utility/SpellOut.hpp"

namespace quorvant {

namespace {

// The order must stay descending, because roman takes the largest value that still fits. Listing
// the subtractive pairs as symbols of their own is what turns 9 into IX rather than VIIII.
constexpr std::pair<std::uint64_t, const char*> kRomanSymbols[] = {
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
};

bool allDigits(std::string_view s) {
    // Without this test the loop would accept empty text, and a lone sign would pass as a whole
    // number.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// An optional sign then ASCII digits only; a "-" only when `allowMinus` is set.
bool isWholeNumberText(std::string_view s, bool allowMinus) {
    if (!s.empty() && (s.front() == '+' || (allowMinus && s.front() == '-'))) s.remove_prefix(1);
    return allDigits(s);
}

std::optional<std::int64_t> parseInt64(std::string_view s) {
    if (!isWholeNumberText(s, true)) return std::nullopt;
    // from_chars takes a minus but no plus. Calling front is valid because the check above
    // guarantees at least one digit.
    if (s.front() == '+') s.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow arrives as an error code, so 9223372036854775808 gives no value while
    // -9223372036854775808 still fits.
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parseUInt64(std::string_view s) {
    if (!isWholeNumberText(s, false)) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string localeOf(const Params& p) {
    const std::string& locale = p["locale"];
    return locale.empty() ? "en" : locale;
}

std::string toWords(const std::string& text, const Params& p) {
    auto value = number::parseDouble(text);
    if (!value || !std::isfinite(*value)) throw ToolError::invalidInput("Enter a number.");
    // From 2^53 on the formatter's floating-point path spells a nearby power of two instead of
    // the number; every such double is whole, and the decimal path spells it exactly.
    if (std::fabs(*value) >= 0x1p53) {
        auto words = spellout::wholeWords(*value, localeOf(p));
        if (!words) throw ToolError::invalidInput("That number is too large to spell out.");
        return *words;
    }
    return spellout::words(*value, localeOf(p));
}

std::string cheque(const std::string& text, const Params& p) {
    auto amount = number::parseDouble(text);
    // The negated range also refuses not-a-number, which fails every comparison. The upper limit
    // keeps the whole part well inside 64 bits for the cast below.
    if (!amount || !(*amount >= 0 && *amount < 1e15)) {
        throw ToolError::invalidInput("Enter a positive amount below a quadrillion.");
    }
    double whole = std::trunc(*amount);
    auto cents = static_cast<int>(std::round((*amount - whole) * 100));
    // Rounding can reach a full hundred: 1999.999 leaves 99.9 cents, which round to 100, so the
    // amount becomes 2000 and 0 cents instead of showing 100/100.
    if (cents >= 100) {
        whole += 1;
        cents = 0;
    }
    const std::string locale = localeOf(p);
    std::string w =
        unicode::capitalizeWords(spellout::words(static_cast<std::int64_t>(whole), locale));
    const std::string& currency = p["currency"];
    std::string line1 =
        w + " " + currency + " and " + (cents < 10 ? "0" : "") + std::to_string(cents) + "/100";
    std::string line2 = w + " " + currency;
    if (cents >= 1)
        line2 +=
            " and " + spellout::words(static_cast<std::int64_t>(cents), locale) + " " + p["cents"];
    return line1 + "\n" + line2 + " only";
}

// Chooses the direction from the text: 2026 gives MMXXVI, and anything but digits with an optional
// sign is read as a numeral. A number such as -5 therefore gets the range message, not the one
// about an invalid numeral. The 3999 limit applies to numbers only; MMMM reads as 4000.
std::string romanMode(const std::string& text) {
    if (isWholeNumberText(text, true)) {
        // Digits that overflow 64 bits are still a whole number, just far out of range.
        auto value = parseInt64(text);
        if (!value || *value < 1 || *value > 3999)
            throw ToolError::invalidInput("Roman numerals cover 1–3999.");
        return NumberTool::roman(static_cast<std::uint64_t>(*value));
    }
    auto value = NumberTool::fromRoman(text);
    if (!value) throw ToolError::invalidInput("Not a valid Roman numeral.");
    return std::to_string(*value);
}

std::string primeMode(const std::string& text) {
    auto parsed = parseUInt64(text);
    if (!parsed || *parsed == 0) throw ToolError::invalidInput("Enter a whole number above 0.");
    const std::uint64_t n = *parsed;
    auto factors = primes::factorize(n);

    std::string groups;
    // Collapses runs of equal factors, which relies on equal ones being adjacent: 2, 2, 2, 3, 3, 5
    // for 360 become 2^3 × 3^2 × 5.
    for (std::size_t i = 0; i < factors.size();) {
        std::size_t j = i;
        while (j < factors.size() && factors[j] == factors[i]) ++j;
        if (!groups.empty()) groups += " × ";
        groups += std::to_string(factors[i]);
        // Appended apart: GCC 12 misreports "literal" + std::string (-Wrestrict).
        if (j - i >= 2) (groups += '^') += std::to_string(j - i);
        i = j;
    }
    std::string out = std::to_string(n) + " is " +
                      (n == 1                ? "neither prime nor composite"
                       : factors.size() == 1 ? "prime"
                                             : "composite");
    out += "\nFactorization  " + (n == 1 ? std::string("1") : groups);
    // The limit of ten billion keeps the trial loop to at most 100000 steps.
    if (n <= 10000000000ULL) {
        std::vector<std::uint64_t> low, high;
        for (std::uint64_t j = 1; j * j <= n; ++j) {
            if (n % j != 0) continue;
            low.push_back(j);
            // A divisor up to the root brings its partner: 12 puts 1, 2, 3 in low and 12, 6, 4 in
            // high, which is then appended backwards to keep ascending order. The test stops the
            // root of a square, such as 6 for 36, from being counted twice.
            if (n / j != j) high.push_back(n / j);
        }
        low.insert(low.end(), high.rbegin(), high.rend());
        out += "\nDivisors (" + std::to_string(low.size()) + ")  ";
        for (std::size_t i = 0; i < low.size() && i < 60; ++i)
            out += (i ? ", " : "") + std::to_string(low[i]);
    }
    return out;
}

std::string gcdMode(const std::string& text) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Commas are already gone here: "48, 180" arrives as "48 180" and splits at the space,
        // whereas "48,180" arrives as the single number 48180.
        std::size_t end = text.find_first_of(" ;\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            // Pieces that are not 64-bit whole numbers are skipped without an error, so "12 abc
            // 18" works on 12 and 18.
            if (auto n = parseInt64(std::string_view(text).substr(start, end - start)))
                numbers.push_back(*n);
        }
        start = end + 1;
    }
    if (numbers.size() < 2)
        throw ToolError::invalidInput("Enter two or more whole numbers, separated by spaces.");

    std::uint64_t g = 0;
    __int128 lcm = 1;
    for (std::int64_t x : numbers) {
        // The running GCD is at most 2^63 and divides every number so far; folding its
        // magnitude is the same as folding the signed values.
        g = g > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                ? MathExpr::gcdMagnitude(std::numeric_limits<std::int64_t>::min(), x)
                : MathExpr::gcdMagnitude(static_cast<std::int64_t>(g), x);
        // A zero makes the LCM 0 for good, and leaving here keeps a GCD of 0 from becoming a
        // divisor. The GCD was folded first, so it still takes in this number.
        if (lcm == 0 || x == 0) {
            lcm = 0;
            continue;
        }
        auto running = static_cast<std::int64_t>(lcm);
        // Dividing first keeps the product small, and 128 bits hold it for any two 64-bit values,
        // so the range test sees the true result. For 48 and 180 the GCD is 12, 48 / 12 is 4, and
        // 4 * 180 is 720.
        __int128 next = static_cast<__int128>(x) *
                        (static_cast<__int128>(running) / MathExpr::gcdMagnitude(running, x));
        if (next < std::numeric_limits<std::int64_t>::min() ||
            next > std::numeric_limits<std::int64_t>::max()) {
            throw ToolError::invalidInput("The LCM is too large for a 64-bit whole number.");
        }
        lcm = next;
    }
    return "GCD  " + std::to_string(g) + "\nLCM  " + std::to_string(static_cast<std::int64_t>(lcm));
}

std::string factorialMode(const std::string& text) {
    auto n = parseInt64(text);
    if (!n || *n < 0 || *n > 5000) throw ToolError::invalidInput("Enter a whole number 0–5000.");
    // The product is kept in base 1000000000 with the least significant limb first. Starting from
    // 1 already answers 0! and 1!, for which the loop does not run.
    std::vector<std::uint64_t> limbs{1};
    const std::uint64_t base = 1000000000;
    for (std::uint64_t k = 2; k <= static_cast<std::uint64_t>(*n); ++k) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs) {
            // A limb below a billion times at most 5000 stays far inside 64 bits, and the carry
            // stays below k.
            std::uint64_t v = limb * k + carry;
            limb = v % base;
            carry = v / base;
        }
        while (carry) {
            limbs.push_back(carry % base);
            carry /= base;
        }
    }
    // The top limb is printed bare, but lower ones need padding to nine digits or their leading
    // zeros would vanish. 25! is 15511210, 043330985, 984000000 from the top, 26 digits in all.
    std::string digits = std::to_string(limbs.back());
    char buffer[16];
    for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
        std::snprintf(buffer, sizeof buffer, "%09llu", static_cast<unsigned long long>(*it));
        digits += buffer;
    }
    return std::to_string(*n) + "! has " + std::to_string(digits.size()) + " digits\n\n" + digits;
}

}  // namespace

// The mode ids are the strings run compares and the parameter ids are the keys the helpers look
// up, so a renamed id has to change in both places.
NumberTool::NumberTool()
    : TextTool(
          {.id = NumberTool::kId,
           .title = "Numbers",
           .symbol = "textformat.123",
           .category = ToolCategory::utilities,
           .summary =
               "Number to words (any language), Roman numerals, primes, factors, GCD and LCM.",
           .keywords = {"words", "spell out", "cheque", "check amount", "roman numerals", "prime",
                        "factorization", "gcd", "lcm", "factorial"},
           .modes = {{"words", "To words"},
                     {"cheque", "Cheque amount"},
                     {"roman", "Roman numerals"},
                     {"prime", "Prime and factors"},
                     {"gcd", "GCD and LCM"},
                     {"factorial", "Big factorial"}},
           .parameters =
               {
                   ToolParameter::text("locale", "Language", "en", "en, fr, de, es, hi, ja…",
                                       std::set<std::string>{"words", "cheque"}),
                   ToolParameter::text("currency", "Currency word", "dollars", "",
                                       std::set<std::string>{"cheque"}),
                   ToolParameter::text("cents", "Fraction word", "cents", "",
                                       std::set<std::string>{"cheque"}),
               },
           .sample = "1999",
           .modeSamples = {
               {"roman", "2026"}, {"prime", "360"}, {"gcd", "48, 180"}, {"factorial", "25"}}}) {}

// Works down the table: 1999 leaves 999 after M, 99 after CM, 9 after XC and 0 after IX, giving
// MCMXCIX.
std::string NumberTool::roman(std::uint64_t n) {
    std::string out;
    for (const auto& [value, symbol] : kRomanSymbols) {
        if (value == 1000) {
            out.append(static_cast<std::size_t>(n / 1000), 'M');
            n %= 1000;
            continue;
        }
        while (n >= value) {
            out += symbol;
            n -= value;
        }
    }
    return out;
}

std::optional<std::uint64_t> NumberTool::fromRoman(const std::string& text) {
    static const std::map<char, std::uint64_t> letters = {
        {'I', 1}, {'V', 5}, {'X', 10}, {'L', 50}, {'C', 100}, {'D', 500}, {'M', 1000}};
    // Empty text would total 0, and roman(0) is also empty, so the final comparison would accept
    // it.
    if (text.empty()) return std::nullopt;
    std::string upper;
    for (char c : text) {
        char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (!letters.count(u)) return std::nullopt;
        upper.push_back(u);
    }
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        std::uint64_t v = letters.at(upper[i]);
        if (i + 1 < upper.size() && letters.at(upper[i + 1]) > v) {
            // The unsigned total may wrap for a moment: IX goes to 0 - 1, then + 10 gives 9. It
            // cannot end wrapped, because even the longest rising run, IVXLCDM, adds 334.
            total -= v;
        } else {
            total += v;
        }
    }
    // The sum alone would accept loose spellings: IIX also totals 10, but roman writes X, so it is
    // refused.
    if (roman(total) != upper) return std::nullopt;
    return total;
}

std::string NumberTool::run(const std::string& input, const std::string& mode,
                            const Params& params) const {
    std::string text;
    for (char c : unicode::trim(input)) {
        if (c != ',') text.push_back(c);
    }
    // Blank input gives empty output before the mode is looked at, so not even an unknown mode
    // throws then.
    if (text.empty()) return {};
    if (mode == "words") return toWords(text, params);
    if (mode == "cheque") return cheque(text, params);
    if (mode == "roman") return romanMode(text);
    if (mode == "prime") return primeMode(text);
    if (mode == "gcd") return gcdMode(text);
    if (mode == "factorial") return factorialMode(text);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
