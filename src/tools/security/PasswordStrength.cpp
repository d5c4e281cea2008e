/*
 * Estimates how hard a password is to guess and writes a short text report. The run method walks
 * the text once, gathering the character classes in use, the length in graphemes and the number of
 * distinct characters. Class pool and length give a raw entropy, which the checks for common
 * passwords, repetition and sequences then lower in that order. The final figure picks the rating
 * and the crack time, which duration puts into words. No state outlives a call.
 */
#include "tools/security/PasswordStrength.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Ten of the most used passwords; any of them inside a password caps its strength.
constexpr std::array<std::string_view, 10> kCommonPasswords = {
    "123456", "password", "12345678", "qwerty", "abc123",
    "111111", "letmein",  "iloveyou", "dragon", "monkey"};

// Matched against lowercased text, so an entry with a capital would never be found. Only these
// ascending triples count: "4567" is caught through "456", while "321" is not.
constexpr std::array<std::string_view, 12> kSequences = {"012", "123", "234", "345", "456", "567",
                                                         "678", "789", "abc", "bcd", "cde", "xyz"};

// One step of the crack time scale: its length in seconds and the word printed after the count.
struct Unit {
    double seconds;
    const char* word;
};
// Must stay sorted from largest to smallest, because duration takes the first unit that fits. A
// year is 365.25 days, or 31557600 seconds.
constexpr std::array<Unit, 8> kUnits = {{{3.15576e16, "billion years"},
                                         {3.15576e13, "million years"},
                                         {3.15576e10, "thousand years"},
                                         {31557600, "years"},
                                         {86400, "days"},
                                         {3600, "hours"},
                                         {60, "minutes"},
                                         {1, "seconds"}}};

// Takes a whole grapheme, so a CRLF pair arrives as one break and needs its own comparison.
bool isLineBreak(std::string_view ch) {
    return ch == "\n" || ch == "\r" || ch == "\r\n" || ch == "\v" || ch == "\f" || ch == "\u0085" ||
           ch == "\u2028" || ch == "\u2029";
}

// Pads to a fixed 15-column label so that the values line up; a longer label would be cut off.
std::string padded(std::string label) {
    label.resize(15, ' ');
    return label;
}

// Folds ASCII capitals only, which is enough because the entries are plain ASCII: "xABc" matches
// "abc".
bool containsSequence(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::any_of(kSequences.begin(), kSequences.end(),
                       [&](std::string_view s) { return folded.find(s) != std::string::npos; });
}

}  // namespace

PasswordStrength::PasswordStrength()
    : TextTool({.id = PasswordStrength::kId,
                .title = "Password strength",
                .symbol = "gauge.with.dots.needle.67percent",
                .layouts = {{.kind = ResultLayout::Kind::strength}},
                .category = ToolCategory::security,
                .summary = "Estimate entropy and crack time. Nothing leaves your computer.",
                .keywords = {"entropy", "check", "secure", "crack time"},
                .modes = {{"check", "Check"}},
                .sample = "Sunfl0w3r&4"}) {}

std::string PasswordStrength::duration(double x) {
    // Written as a negation so that NaN also ends here, along with everything below one second.
    if (!(x >= 1)) return "instant";
    for (const auto& unit : kUnits) {
        if (unit.seconds <= x) {
            const double count = x / unit.seconds;
            // Also catches infinity, and so keeps the cast below within range.
            if (unit.seconds == kUnits.front().seconds && count > 1000)
                return "longer than the universe has existed";
            // The fraction is dropped: 4800000 seconds are 55.6 days and read "55 days".
            return std::to_string(static_cast<long long>(std::trunc(count))) + " " + unit.word;
        }
    }
    return "instant";
}

std::string PasswordStrength::run(const std::string& text, const std::string&,
                                  const Params&) const {
    // One pass over the characters, keeping none of them: a long text would otherwise hold a
    // view of every character. Line breaks at either end are not part of the password, so
    // breaks are held back (only how many and which) until a character follows them.
    bool lower = false, upper = false, numeric = false, asciiOther = false, nonAscii = false;
    // Canonically equivalent characters count as the same character.
    std::set<std::string> distinctSet;
    long long n = 0;
    // Single ASCII characters, by far the most common, are told apart in a table; the rest
    // go into the set in their composed form (which may be a single ASCII character too,
    // as for the Kelvin sign).
    std::array<bool, 128> asciiSeen{};
    // Records one character: its length, its classes and its identity for the distinct count. The
    // class flags only ever turn on, so the order of calls does not matter.
    auto count = [&](std::string_view ch) {
        ++n;
        if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) {
            const char c = ch[0];
            const bool isLower = c >= 'a' && c <= 'z';
            const bool isUpper = c >= 'A' && c <= 'Z';
            const bool isDigit = c >= '0' && c <= '9';
            lower = lower || isLower;
            upper = upper || isUpper;
            numeric = numeric || isDigit;
            asciiOther = asciiOther || (!isLower && !isUpper && !isDigit);
            asciiSeen[static_cast<unsigned char>(c)] = true;
            return;
        }
        // A character's classes are those of its first scalar.
        const char32_t first = unicode::firstScalar(ch);
        // Judged on the whole cluster, while the classes use its first scalar: an "e" with a
        // combining accent sets both lower and nonAscii. A CRLF inside the password also comes
        // this way, being two ASCII bytes, and sets asciiOther.
        const bool ascii = unicode::isAscii(ch);
        const bool isNumeric = unicode::hasNumericType(first);
        lower = lower || unicode::isLowercase(first);
        upper = upper || unicode::isUppercase(first);
        numeric = numeric || isNumeric;
        asciiOther = asciiOther || (ascii && !unicode::isLetter(first) && !isNumeric);
        nonAscii = nonAscii || !ascii;
        std::string composed = unicode::nfc(ch);
        if (composed.size() == 1 && static_cast<unsigned char>(composed[0]) < 0x80)
            asciiSeen[static_cast<unsigned char>(composed[0])] = true;
        else
            distinctSet.insert(std::move(composed));
    };
    // Both point into the text and mark the password without its outer line breaks, so nothing is
    // copied.
    const char* begin = nullptr;
    const char* end = nullptr;
    long long heldBreaks = 0;
    std::set<std::string_view> heldKinds;
    unicode::forEachGrapheme(text, [&](std::string_view ch) {
        if (isLineBreak(ch)) {
            // Breaks before the first real character are dropped, since begin is still null.
            if (begin) {
                ++heldBreaks;
                heldKinds.insert(ch);
            }
            return;
        }
        // Each kind of held break is counted once for its classes and identity, and the length it
        // added is taken back; the true number is added afterwards. For "a", three newlines and
        // "b", n goes 1, 2, 1, then 4, and "b" makes it 5.
        for (std::string_view kind : heldKinds) {
            count(kind);
            --n;
        }
        n += heldBreaks;
        heldBreaks = 0;
        heldKinds.clear();
        if (!begin) begin = ch.data();
        // Moves only on a character that is not a break, so trailing breaks stay outside the
        // password.
        end = ch.data() + ch.size();
        count(ch);
    });
    // Empty text, or text of line breaks alone, gives an empty report.
    if (!begin) return "";
    const std::string_view password(begin, static_cast<std::size_t>(end - begin));

    // The four ASCII classes add up to the 95 printable characters; any non-ASCII character adds a
    // flat 100.
    const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (numeric ? 10 : 0) +
                     (asciiOther ? 33 : 0) + (nonAscii ? 100 : 0);
    double entropy = std::log2(static_cast<double>(std::max(pool, 1))) * static_cast<double>(n);

    std::vector<std::string> warnings;
    const bool common = [&] {
        const std::string lowered = unicode::toLower(password);
        return std::any_of(
            kCommonPasswords.begin(), kCommonPasswords.end(),
            [&](std::string_view p) { return lowered.find(p) != std::string::npos; });
    }();
    if (common) {
        warnings.emplace_back("Contains a very common password.");
        // The cap comes before the other deductions, which still apply: "password123" drops to 10
        // here and to 4 after the sequence check.
        entropy = std::min(entropy, 10.0);
    }
    // No character is counted twice, because composed forms that are single ASCII characters go
    // into the table and not the set.
    const auto distinct =
        static_cast<long long>(distinctSet.size() + static_cast<std::size_t>(std::count(
                                                        asciiSeen.begin(), asciiSeen.end(), true)));
    // Below 8 characters the limit is two distinct ones; from 8 on it is a quarter of the length,
    // rounded down, so 12 characters need at least 4.
    if ((n < 8 && distinct <= 2) || (n >= 8 && distinct <= n / 4)) {
        warnings.emplace_back("Lots of repeated characters.");
        entropy /= 2;
    }
    if (containsSequence(password)) {
        warnings.emplace_back("Contains a sequence.");
        // Taken off once, however many sequences there are. The result can be negative, as when a
        // capped 10 is halved to 5, hence the floor at zero below.
        entropy -= 6;
    }
    if (n <= 11) warnings.emplace_back("Use 12 or more characters.");
    entropy = std::max(entropy, 0.0);

    // Compares the untruncated entropy, and a value on a boundary gets the higher rating: exactly
    // 60 is "Strong".
    const char* rating = entropy < 28   ? "Very weak"
                         : entropy < 40 ? "Weak"
                         : entropy < 60 ? "Fair"
                         : entropy < 80 ? "Strong"
                                        : "Very strong";
    // On average half the space is searched, at 1e10 guesses per second. The sample "Sunfl0w3r&4"
    // has 11 characters from a pool of 95, about 72.3 bits, which comes to "9 thousand years".
    // Very long input overflows to infinity, which duration handles.
    const double crack = std::pow(2.0, entropy) * 0.5 / 1e10;

    std::string out = rating;
    const auto line = [&out](const char* label, const std::string& value) {
        out += '\n';
        out += padded(label);
        out += value;
    };
    line("Entropy", std::to_string(static_cast<long long>(std::trunc(entropy))) + " bits");
    line("Length", std::to_string(n));
    line("Crack time", duration(crack) + " (offline, 10 billion guesses/s)");
    // An empty line separates the figures from the warnings, and is left out when there are none.
    if (!warnings.empty()) out += '\n';
    for (const auto& w : warnings) {
        out += '\n';
        out += w;
    }
    return out;
}

}  // namespace quorvant
