/*
 * Pure helpers that turn the picker's ids and the clock into values a scan can use. A resolution
 * takes two steps: requestedResolution parses the text, then chooseResolution fits the number to
 * what the device supports.
 */
#include "app/scanner/ScanChoices.hpp"

#include <charconv>
#include <cstdlib>

#include "platform/locale/DateFormat.hpp"

namespace quorvant::app {

// "+150" gives 150 and "-5" gives -5, while "", "+" and "12a" give 300.
int requestedResolution(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 300;
    // from_chars takes a minus sign itself, so without this check "--5" would be read as a number.
    for (char c : digits)
        if (c < '0' || c > '9') return 300;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for int, such as 99999999999, ends here and also gives 300.
    if (error != std::errc() || end != digits.data() + digits.size()) return 300;
    return negative ? -value : value;
}

int chooseResolution(int requested, const std::vector<int>& supported) {
    if (supported.empty()) return requested;
    int best = supported.front();
    // Widened before subtracting, so that distant values can't overflow int. For 250 with 200 and
    // 300 supported, both distances are 50 and 200 stays.
    long long bestDistance = std::llabs(static_cast<long long>(best) - requested);
    for (int value : supported) {
        const long long distance = std::llabs(static_cast<long long>(value) - requested);
        // Ascending, so the first of two at the same distance is the lower one.
        if (distance < bestDistance) {
            best = value;
            bestDistance = distance;
        }
    }
    return best;
}

std::string fileNameSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '/') {
            out.push_back('-');
        } else if (c < 0x20 || c == 0x7F) {
            continue;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // Steps onto the second byte of the pair; the loop's own increment then passes it, so
            // both bytes are dropped.
            ++i;  // a C1 control, U+0080 … U+009F
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string documentName(double seconds, std::string_view localeId, std::string_view timeZoneId) {
    // The whole name is cleaned after formatting, so a date such as 12/31/24 comes out as
    // 12-31-24.
    return fileNameSafe("Scan " +
                        DateFormat::formatSkeleton(seconds, "yMMddjmmss", localeId, timeZoneId));
}

scanner::Colour colourOf(std::string_view id) {
    if (id == "gray") return scanner::Colour::gray;
    if (id == "bw") return scanner::Colour::bw;
    return scanner::Colour::color;
}

}  // namespace quorvant::app
