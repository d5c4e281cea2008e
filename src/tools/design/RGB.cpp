/*
 * Reads colour text into gamma-encoded sRGB doubles and writes such a colour back in other
 * notations. Parsing tries hex digits first, then the numbers found in the text under a
 * function-name prefix, then the name table. HSV input goes through HSL, and OKLCH goes through
 * OKLab and linear light in both directions. Channels built from rgb(), hsl() or hsv() text keep
 * out-of-range values until they are turned into bytes, while the OKLCH path clamps at once.
 */
#include "tools/design/RGB.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Values are six hex digits without "#", because the name lookup unwraps the hex reader's result
// without checking it.
constexpr std::pair<std::string_view, std::string_view> kNames[] = {
    {"black", "000000"},     {"white", "ffffff"},         {"red", "ff0000"},
    {"green", "008000"},     {"blue", "0000ff"},          {"yellow", "ffff00"},
    {"cyan", "00ffff"},      {"magenta", "ff00ff"},       {"gray", "808080"},
    {"grey", "808080"},      {"orange", "ffa500"},        {"purple", "800080"},
    {"pink", "ffc0cb"},      {"brown", "a52a2a"},         {"navy", "000080"},
    {"teal", "008080"},      {"olive", "808000"},         {"maroon", "800000"},
    {"lime", "00ff00"},      {"silver", "c0c0c0"},        {"gold", "ffd700"},
    {"indigo", "4b0082"},    {"violet", "ee82ee"},        {"coral", "ff7f50"},
    {"salmon", "fa8072"},    {"tomato", "ff6347"},        {"crimson", "dc143c"},
    {"turquoise", "40e0d0"}, {"rebeccapurple", "663399"},
};

// Lower case only: the text is lowered before it gets here.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// "#?[0-9a-f]{3,8}" as the whole text; 5 or 7 digits match but are no colour.
std::optional<std::optional<RGB>> parseHex(std::string_view t) {
    // The outer optional tells whether the text has the shape of hex at all, the inner one whether
    // that shape is a colour.
    std::string_view digits = t;
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    if (digits.size() < 3 || digits.size() > 8) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
    std::string full;
    if (digits.size() == 3 || digits.size() == 4) {
        // Shorthand doubles each digit, so "abc" becomes "aabbcc" and "f008" becomes "ff000088".
        for (char c : digits) full += {c, c};
    } else {
        full = digits;
    }
    // An engaged outer result with nothing inside makes the caller stop here instead of going on
    // to numbers and names.
    if (full.size() != 6 && full.size() != 8) return std::optional<RGB>{};
    // Cannot throw: by now the text is six or eight hex digits.
    std::uint64_t value = std::stoull(full, nullptr, 16);
    auto byte = [&](int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; };
    // With eight digits alpha is the lowest byte, so each colour channel sits eight bits higher
    // than in the six-digit form.
    if (full.size() == 8) return std::optional<RGB>(RGB{byte(24), byte(16), byte(8), byte(0)});
    return std::optional<RGB>(RGB{byte(16), byte(8), byte(0), 1});
}

// Every match of "-?[\d.]+%?", left to right, where \d is any decimal digit.
std::vector<std::string> numberTexts(std::string_view t) {
    std::vector<std::string> found;
    // Moves over digits and dots from `at`, leaves the stop position in `end`, and reports whether
    // it took at least one character.
    auto bodyAt = [&](std::size_t at, std::size_t& end) {
        std::size_t i = at;
        while (i < t.size()) {
            std::size_t next = i;
            char32_t c = unicode::decode(t, next);
            if (c != '.' && !unicode::isDecimalDigit(c)) break;
            i = next;
        }
        end = i;
        return i > at;
    };
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t end = 0;
        std::size_t start = i;
        bool matched = false;
        // A minus counts only when a number body follows directly, so "1-2" yields "1" and "-2".
        if (t[i] == '-' && bodyAt(i + 1, end)) {
            matched = true;
        } else if (bodyAt(i, end)) {
            matched = true;
        }
        if (!matched) {
            // Steps over a whole character, so the next attempt does not start inside a multi-byte
            // sequence.
            unicode::decode(t, i);
            continue;
        }
        // The percent sign stays in the piece because it later decides how the number is scaled.
        if (end < t.size() && t[end] == '%') ++end;
        found.emplace_back(t.substr(start, end - start));
        i = end;
    }
    return found;
}

// A percentage is divided by 100 whatever the divisor: with divisor 255, "50%" gives 0.5 and "51"
// gives 0.2. A text that does not read as a number counts as 0.
double readNumber(std::string_view text, double divisor) {
    if (!text.empty() && text.back() == '%') {
        return number::parseDouble(text.substr(0, text.size() - 1)).value_or(0) / 100;
    }
    return number::parseDouble(text).value_or(0) / divisor;
}

double plain(std::string_view text) {
    return number::parseDouble(text).value_or(0);
}

// Undoes the sRGB gamma, so 0.5 becomes about 0.214. The straight segment also takes negative
// channels, which keeps a negative base away from pow.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse of linear(); negative input again stays on the straight segment.
double encodeGamma(double x) {
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}

int toByte(double c) {
    // Written as a negated test so that NaN also ends up as 0 instead of reaching the cast to int.
    if (!(c > 0)) return 0;
    return static_cast<int>(std::round(std::min(c, 1.0) * 255));
}

std::string whole(double x) {
    return std::to_string(number::roundToInt64(x));
}

std::string hex2(int value) {
    const char* digits = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

}  // namespace

std::optional<RGB> RGB::parse(std::string_view text) {
    const std::string t = unicode::toLower(unicode::trim(text));
    if (auto hex = parseHex(t)) return *hex;

    // Brackets, commas, slashes and units are simply passed over: "rgb(255 128 0 / 50%)" yields
    // 255, 128, 0 and 50%.
    const std::vector<std::string> n = numberTexts(t);
    if (n.size() >= 3) {
        // Divisor 1 lets "0.5" and "50%" mean the same alpha.
        const double alpha = n.size() >= 4 ? readNumber(n[3], 1) : 1;
        auto startsWith = [&](std::string_view prefix) { return t.rfind(prefix, 0) == 0; };
        if (startsWith("rgb"))
            return RGB{readNumber(n[0], 255), readNumber(n[1], 255), readNumber(n[2], 255), alpha};
        if (startsWith("hsl"))
            return hsl(plain(n[0]), readNumber(n[1], 100), readNumber(n[2], 100), alpha);
        if (startsWith("hsv") || startsWith("hsb"))
            return hsv(plain(n[0]), readNumber(n[1], 100), readNumber(n[2], 100));
        if (startsWith("oklch")) return oklch(readNumber(n[0], 1), plain(n[1]), plain(n[2]));
    }
    for (const auto& [name, value] : kNames) {
        // Unwraps both optionals unchecked, which holds as long as every table value is valid hex.
        if (t == name) return **parseHex(value);
    }
    return std::nullopt;
}

RGB RGB::hsl(double h, double s, double l, double a) {
    // The second fmod brings negative hues into range: -30 becomes 330, which is 5.5 in units of
    // 60 degrees.
    const double hp = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
    // c is the spread between the largest and smallest channel, x the middle channel above the
    // smallest, and m the lift that puts the midpoint at l. Hue 30 with s 1 and l 0.5 gives c 1, x
    // 0.5, m 0, so the result is (1, 0.5, 0).
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double x = c * (1 - std::abs(std::fmod(hp, 2) - 1));
    const double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    // Each 60-degree sector picks which channel gets c and which gets x; the third stays 0 until m
    // is added.
    if (hp < 1) {
        r = c, g = x;
    } else if (hp < 2) {
        r = x, g = c;
    } else if (hp < 3) {
        g = c, b = x;
    } else if (hp < 4) {
        g = x, b = c;
    } else if (hp < 5) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return RGB{r + m, g + m, b + m, a};
}

RGB RGB::hsv(double h, double s, double v) {
    const double l = v * (1 - s / 2);
    // At lightness 0 or 1 the divisor would be zero; the colour is black or white there, so
    // saturation can be 0.
    const double sl = (l == 0 || l == 1) ? 0 : (v - l) / std::min(l, 1 - l);
    return hsl(h, sl, l, 1);
}

RGB RGB::oklch(double l, double c, double h) {
    // Chroma and hue are polar coordinates of the OKLab a and b axes.
    const double radians = h * M_PI / 180;
    const double a = c * std::cos(radians);
    const double b = c * std::sin(radians);
    const double l1 = l + 0.3963377774 * a + 0.2158037573 * b;
    const double m1 = l - 0.1055613458 * a - 0.0638541728 * b;
    const double s1 = l - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing undoes the cube roots taken in oklab(); the matrix after it leads to linear sRGB.
    const double L = l1 * l1 * l1, M = m1 * m1 * m1, S = s1 * s1 * s1;
    const double lin[3] = {4.0767416621 * L - 3.3077115913 * M + 0.2309699292 * S,
                           -1.2684380046 * L + 2.6097574011 * M - 0.3413193965 * S,
                           -0.0041960863 * L - 0.7034186147 * M + 1.7076147010 * S};
    double out[3];
    for (int k = 0; k < 3; ++k) {
        double v = encodeGamma(lin[k]);
        // The negated test also turns NaN into 0.
        if (!(v > 0)) v = 0;
        if (v > 1) v = 1;
        out[k] = v;
    }
    return RGB{out[0], out[1], out[2], 1};
}

double RGB::contrast(const RGB& x, const RGB& y) {
    const double lx = x.luminance(), ly = y.luminance();
    // The added 0.05 keeps the divisor above zero for black: white against black is 1.05 / 0.05 =
    // 21.
    return (std::max(lx, ly) + 0.05) / (std::min(lx, ly) + 0.05);
}

std::string RGB::hex() const {
    const auto bytes = rgb255();
    std::string out = "#";
    for (int byte : bytes) out += hex2(byte);
    if (a < 1) {
        // Alpha is written as it stands; below zero there is nothing to write but 00.
        std::int64_t alpha = number::roundToInt64(a * 255);
        // Clamped before narrowing to int, as hex2 keeps only the low eight bits. Alpha 0.2 gives
        // 51, written as 33.
        out += hex2(static_cast<int>(std::clamp<std::int64_t>(alpha, 0, 255)));
    }
    return out;
}

std::array<int, 3> RGB::rgb255() const {
    return {toByte(r), toByte(g), toByte(b)};
}

RGB::HSL RGB::hslValues() const {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    // A grey has no hue, and leaving here avoids dividing by a zero spread.
    if (mx == mn) return {0, 0, l};
    const double d = mx - mn;
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r) {
        // Adding 6 keeps hues just below red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, so 330
        // degrees.
        h = (g - b) / d + (g < b ? 6 : 0);
    } else if (mx == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    return {h * 60, s, l};
}

RGB::HSV RGB::hsvValues() const {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Hue is the same in HSL and HSV, so it is borrowed; black would divide by zero and gets
    // saturation 0.
    return {hslValues().h, mx == 0 ? 0 : (mx - mn) / mx, mx};
}

double RGB::luminance() const {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

RGB::Lab RGB::oklab() const {
    const double lr = linear(r), lg = linear(g), lb = linear(b);
    // cbrt accepts the negative sums that out-of-range channels can produce, where pow with a
    // fractional exponent would give NaN.
    const double l = std::cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
    const double m = std::cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
    const double s = std::cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

RGB::LCH RGB::oklchValues() const {
    const Lab lab = oklab();
    double h = std::atan2(lab.b, lab.a) * 180 / M_PI;
    // atan2 answers from -180 to 180 degrees. For greys a and b are close to zero, so the hue
    // carries no meaning.
    if (h < 0) h += 360;
    return {lab.L, std::sqrt(lab.a * lab.a + lab.b * lab.b), h};
}

std::string RGB::formats() const {
    const auto bytes = rgb255();
    const HSL hslv = hslValues();
    const HSV hsvv = hsvValues();
    const LCH lch = oklchValues();

    // Built by appending: GCC 12 misreports "literal" + std::string chains (-Wrestrict).
    std::string out = "HEX     ";
    out += hex();
    out += "\nRGB     rgb(";
    out += std::to_string(bytes[0]);
    out += ' ';
    out += std::to_string(bytes[1]);
    out += ' ';
    out += std::to_string(bytes[2]);
    if (a < 1) {
        out += " / ";
        out += cformat::fixed(a, 2);
    }
    out += ")\nHSL     hsl(";
    out += whole(hslv.h);
    out += ' ';
    out += whole(hslv.s * 100);
    out += "% ";
    out += whole(hslv.l * 100);
    out += "%)\nHSV     hsv(";
    out += whole(hslv.h);
    out += ' ';
    out += whole(hsvv.s * 100);
    out += "% ";
    out += whole(hsvv.v * 100);
    out += "%)\nOKLCH   oklch(";
    out += cformat::fixed(lch.l * 100, 1);
    out += "% ";
    out += cformat::fixed(lch.c, 3);
    out += ' ';
    out += cformat::fixed(lch.h, 1);
    out += ")\nCMYK    ";
    const double k = 1 - std::max({r, g, b});
    // Black would divide by 1 - k = 0 below, so its line is written out directly.
    if (k >= 1) {
        out += "0% 0% 0% 100%";
    } else {
        for (double channel : {r, g, b}) {
            // The key share is taken out of each ink first: (1, 0.5, 0) has k 0 and prints 0% 50%
            // 100% 0%.
            out += whole((1 - channel - k) / (1 - k) * 100);
            out += "% ";
        }
        out += whole(k * 100);
        out += '%';
    }
    out += "\nSwift   Color(red: ";
    out += cformat::fixed(r, 3);
    out += ", green: ";
    out += cformat::fixed(g, 3);
    out += ", blue: ";
    out += cformat::fixed(b, 3);
    out += ")\nOn it   ";

    const double lum = luminance();
    // White has luminance 1 and black 0, so these are the two contrast ratios. A 0.5 grey has
    // luminance near 0.214, giving about 4.0 on white and 5.3 on black, so black wins; a tie goes
    // to white.
    const double onWhite = (1 + 0.05) / (lum + 0.05);
    const double onBlack = (lum + 0.05) / 0.05;
    const double againstWhite = std::max(onWhite, 1 / onWhite);
    const double againstBlack = std::max(onBlack, 1 / onBlack);
    out += againstBlack > againstWhite ? "black" : "white";
    out += " text reads best";
    return out;
}

RGB RGB::mix(const RGB& other, double t) const {
    // Blends the gamma-encoded channels directly, not linear light. t is not clamped, so values
    // outside 0 to 1 extrapolate.
    return RGB{r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, 1};
}

}  // namespace quorvant
