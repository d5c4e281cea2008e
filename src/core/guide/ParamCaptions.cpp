// The guide's number formatter and the descriptions several parameters share (durations, notes,
// gain, quality, tempo, direction), apart from the guide's rules so that the rules and the tools'
// own tuning both call them and neither calls back.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/guide/ParamGuide.hpp"
#include "core/util/Number.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant {

// For x = 30, p is 10 and the candidates 10, 20, 50 are tried in turn, giving 50. A value already
// on a step, such as 20, is returned unchanged.
double ParamGuide::niceCeil(double x) {
    // Written as a negation so that NaN also leaves here; log10 below needs a positive number.
    if (!(x > 0)) return 1;
    double p = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * p >= x) return m * p;
    }
    return 10 * p;
}

std::string ParamGuide::fmt(double x, int digits) {
    // When the locale formatter gives no text, the shortest plain form stands in, so a caption
    // always has a number.
    if (auto text = locale::formatDecimal(x, digits)) return *text;
    return number::shortest(x);
}

// 90 gives "1 min 30 s" and 120 gives "2 min". From 3600 on the seconds are dropped: 3725 is 62
// whole minutes, shown as "1 h 2 min".
std::optional<std::string> ParamGuide::duration(double x) {
    if (x == 0) return "Off";
    if (x < 60) return fmt(x, 1) + " s";
    // Beyond the 64-bit range (or not a number) there is no sensible clock reading.
    double t = std::trunc(x);
    if (!number::fitsInt64(t)) return std::nullopt;
    std::int64_t s = number::roundToInt64(t);
    std::int64_t m = s / 60;
    if (s > 3599) return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
    if (s % 60 != 0) return std::to_string(m) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(m) + " min";
}

// 440 gives 0 steps, so k is 69, the index 9 ("A") and the octave 69 / 12 - 1 = 4.
std::optional<std::string> ParamGuide::hertz(double x) {
    if (!(x > 0)) return std::nullopt;
    // Twelve equal steps to each doubling of the frequency, counted from 440 Hz and rounded to the
    // nearest note.
    double steps = std::round(12 * std::log2(x / 440));
    if (!number::fitsInt64(steps)) return std::nullopt;
    static const char* const names[] = {"C",  "C♯", "D",  "D♯", "E",  "F",
                                        "F♯", "G",  "G♯", "A",  "A♯", "B"};
    std::int64_t k = number::roundToInt64(steps) + 69;
    // The remainder of a negative k is negative in C++, so 12 is added before the second remainder
    // to keep the index within 0 to 11.
    std::int64_t index = ((k % 12) + 12) % 12;
    std::int64_t octave = k / 12 - 1;
    const char* band = x < 60     ? "deep bass"
                       : x < 250  ? "bass"
                       : x < 2000 ? "midrange"
                       : x < 6000 ? "presence"
                                  : "treble";
    return fmt(x, 2) + " Hz ≈ note " + names[index] + std::to_string(octave) + " · " + band;
}

// The ratio is of amplitude, hence the division by 20: 6 dB gives about 2× and -6 dB about 0.5×.
// Both of these already count as "clearly".
std::string ParamGuide::decibels(double x) {
    if (x == 0) return "0 dB — unchanged";
    double a = std::pow(10.0, x / 20);
    if (x > 0)
        return fmt(a, 1) + "× the amplitude — " + (x < 6 ? "slightly louder" : "clearly louder");
    return fmt(a, 2) + "× the amplitude — " + (x > -6 ? "slightly quieter" : "clearly quieter");
}

// Each bound belongs to the band above it, so 80 reads as "high". The phrases carry the percent
// sign themselves.
std::string ParamGuide::quality(double x) {
    const char* phrase = x < 40   ? "% — tiny files, blocky artifacts"
                         : x < 65 ? "% — small files, some visible softness"
                         : x < 80 ? "% — good for the web, artifacts hard to spot"
                         : x < 93 ? "% — high, near-lossless for photos"
                                  : "% — maximum, largest files";
    return fmt(x, 2) + phrase;
}

std::string ParamGuide::tempo(double x) {
    const char* name = x < 60    ? "Largo (very slow)"
                       : x < 76  ? "Adagio (slow)"
                       : x < 108 ? "Andante (walking)"
                       : x < 120 ? "Moderato"
                       : x < 168 ? "Allegro (fast)"
                                 : "Presto (very fast)";
    return fmt(x, 2) + " beats a minute — " + name;
}

std::string ParamGuide::direction(double x) {
    static const char* const names[] = {"to top",          "to top right", "to right",
                                        "to bottom right", "to bottom",    "to bottom left",
                                        "to left",         "to top left"};
    // The inner fmod keeps the sign of x; adding 360 and folding again brings negative angles
    // round, so -90 becomes 270, "to left".
    double a = std::fmod(std::fmod(x, 360.0) + 360.0, 360.0);
    // Angles just under a full turn round up to 8, which the remainder turns back into 0: 350 / 45
    // is about 7.8 and reads "to top".
    std::int64_t i = number::roundToInt64(a / 45) % 8;  // not a number reads as 0
    return names[(i + 8) % 8];
}

}  // namespace quorvant
