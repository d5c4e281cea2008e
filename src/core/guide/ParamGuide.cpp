// The general inference from a parameter's title and bounds and the final clean-up; the number
// formatter and the shared descriptions are in ParamCaptions.cpp.
#include "core/guide/ParamGuide.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/guide/GuideNumbers.hpp"
#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant {

namespace {

// The brackets are part of each pattern, so "(s)" cannot match inside "(ms)". What is found is cut
// from the title and the second text becomes the unit.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> unitPatterns = {{
    {"(px)", "px"},
    {"(s)", "s"},
    {"(ms)", "ms"},
    {"(dBFS)", "dBFS"},
    {"(dB)", "dB"},
    {"(Hz)", "Hz"},
    {"(KB)", "KB"},
    {"(MB)", "MB"},
    {"(pt)", "pt"},
    {"(kg)", "kg"},
    {"(cm)", "cm"},
    {"(km)", "km"},
    {"(semitones)", "st"},
    {"(%)", "%"},
}};

// The form with a space comes before the bare sign, so that "Rate %" loses the space along with
// the sign.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> titleEndings = {{
    {" %", "%"},
    {"%", "%"},
    {"°", "°"},
    {" ×", "×"},
}};

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. An empty `from` would match at every position and is refused.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}

// Changes a to z and leaves other bytes alone, so multi-byte UTF-8 characters stay whole.
std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// A byte count truncated toward zero into the 64-bit range, as file managers write sizes.
std::string byteText(double bytes) {
    double t = std::trunc(bytes);
    std::int64_t n = 0;
    // Values outside the 64-bit range are held at its nearest end instead of being converted, and
    // NaN leaves the count at 0.
    if (number::fitsInt64(t)) {
        n = number::roundToInt64(t);
    } else if (!std::isnan(t)) {
        n = t > 0 ? std::numeric_limits<std::int64_t>::max()
                  : std::numeric_limits<std::int64_t>::min();
    }
    return locale::formatByteCount(n);
}

// Picks the caption function by unit text. Units without a description here, such as "px" or "%",
// give an empty function, which leaves caption() with the help line and lets build() add its own
// fallback.
ParamInfo::Describe describeForUnit(const std::optional<std::string>& unit) {
    using R = std::optional<std::string>;
    if (!unit) return nullptr;
    const std::string& u = *unit;
    if (u == "s") return [](double x) { return ParamGuide::duration(x); };
    if (u == "ms") {
        return [](double x) -> R {
            if (!(x > 0)) return std::nullopt;
            // 1000 / x turns milliseconds per frame into a rate: 40 ms gives 25 frames a second.
            return ParamGuide::fmt(x, 2) + " ms per frame ≈ " + ParamGuide::fmt(1000 / x, 1) +
                   " frames a second";
        };
    }
    if (u == "KB") {
        return [](double x) -> R {
            if (x == 0) return "Include every file";
            return "Skip files smaller than " + byteText(x * 1024);
        };
    }
    if (u == "MB") return [](double x) -> R { return "Each part up to " + byteText(x * 1048576); };
    if (u == "Hz") return [](double x) { return ParamGuide::hertz(x); };
    if (u == "dB") return [](double x) -> R { return ParamGuide::decibels(x); };
    if (u == "×") {
        return [](double x) -> R {
            if (!(x > 0)) return std::nullopt;
            if (x == 1) return "Normal speed";
            // Ten minutes divided by the speed, in seconds: 2× gives 10 / 2 * 60 = 300, shown as
            // "5 min". A speed so small that duration() has no reading leaves the end blank.
            return ParamGuide::fmt(x, 2) + "× — a 10 min clip becomes " +
                   ParamGuide::duration((10 / x) * 60).value_or("");
        };
    }
    if (u == "°") {
        return [](double x) -> R {
            if (x == 0) return "No change";
            return ParamGuide::fmt(x, 2) + "°";
        };
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> ParamInfo::caption(double x) const {
    // An empty std::function throws when called, so it is tested first. A description that returns
    // nothing for this x still falls back to the help line.
    if (describe) {
        if (auto text = describe(x)) return text;
    }
    return help;
}

std::size_t PresetHash::operator()(const ParamInfo::Preset& p) const {
    std::size_t h = std::hash<std::string>{}(p.label);
    // Presets compare by ==, under which 0 and -0 are equal, so their hashes must be equal too.
    double v = p.value == 0 ? 0.0 : p.value;  // -0 hashes as 0
    return h ^ (std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Peels unit marks off the title and then decides on slider and caption from what remains. "Width
// (px)" from 1 to 8000 in steps of 1 gives the label "Width", the unit "px" and a slider over the
// whole range.
ParamInfo ParamGuide::inferred(std::string_view title, double lo, double hi, double step) {
    std::string t(title);
    std::optional<std::string> unit;
    std::optional<std::string> help;

    // The loop does not stop at a match: every pattern present is removed, and the last one found
    // sets the unit.
    for (const auto& [pattern, u] : unitPatterns) {
        if (t.find(pattern) != std::string::npos) {
            replaceAll(t, pattern, "");
            unit = std::string(u);
        }
    }
    if (std::size_t at = t.find("(0 = keep)"); at != std::string::npos) {
        t.erase(at, std::string_view("(0 = keep)").size());
        help = "Set 0 to keep the original size.";
    }
    for (const auto& [ending, u] : titleEndings) {
        if (t.ends_with(ending)) {
            t.erase(t.size() - ending.size());
            unit = std::string(u);
        }
    }
    // The monthly form is replaced first, because removing " %" before it would break up " %/mo".
    // "Rate %/mo" becomes "Rate / month".
    if (t.starts_with("Rate %") || t.find("%/mo") != std::string::npos) {
        replaceAll(t, " %/mo", " / month");
        replaceAll(t, " %", "");
        unit = std::string("%");
    }
    if (upperAscii(t) == "DPI" || t.ends_with(" DPI")) unit = "dpi";
    if (t == "BPM") {
        unit = "bpm";
        t = "Tempo";
    } else if (t == "Frames per second") {
        unit = "fps";
    }

    ParamInfo info;
    info.label = std::string(whitespace::trim(t));
    info.unit = unit;
    info.help = help;

    double span = hi - lo;
    // With a bound of a million or more on either side no slider is set here; build() may still
    // derive one from the default value.
    if (!(hi >= 1'000'000 || lo <= -1'000'000)) {
        if (unit == "%" || span <= 1000) {
            info.slider = ParamInfo::Range{lo, hi};
        } else if (unit && span <= 10'000 && step >= 1 && hi <= 10'000) {
            info.slider = ParamInfo::Range{lo, hi};
        }
    }

    info.describe = describeForUnit(unit);
    // A range without a unit that runs through zero is read as an adjustment: with -100 to 100,
    // the value 25 shows as "+25 — more".
    if (!unit && lo < 0 && 0 < hi && span <= 400) {
        info.describe = [](double x) -> std::optional<std::string> {
            if (x == 0) return "0 — unchanged";
            if (x > 0) return std::string("+").append(fmt(x, 2)) + " — more";
            return fmt(x, 2) + " — less";
        };
    }
    return info;
}

ParamInfo ParamGuide::info(const ToolParameter& p, const Tool& tool, std::string_view mode) {
    return build(p, &tool, mode);
}

ParamInfo ParamGuide::info(const ToolParameter& p, std::string_view mode) {
    // Without a tool, tune() stops after the rules shared by parameter name.
    return build(p, nullptr, mode);
}

// The order matters: inference first, then a slider guessed from the default, then tuning, which
// may replace either, and last the limits that hold for whatever tuning has set.
ParamInfo ParamGuide::build(const ToolParameter& p, const Tool* tool, std::string_view mode) {
    const ToolParameter::Number* kind = p.numberKind();
    if (!kind) {
        ParamInfo plain;
        plain.label = p.title;
        return plain;
    }
    const double lo = kind->min;
    const double hi = kind->max;
    ParamInfo info = inferred(p.title, lo, hi, kind->step);

    if (!info.slider) {
        if (auto d = number::parseDouble(p.defaultValue); d && *d > 0) {
            // The slider reaches about four times the default. For a default of 1500, 4 * 1500 =
            // 6000 is rounded up to 10,000, or to hi if that is lower; the start is lo, but not
            // below 0.
            info.slider = ParamInfo::Range{lo > 0 ? lo : 0, std::min(niceCeil(4 * *d), hi)};
        }
    }

    tune(info, tool, p.id, mode, lo, hi);

    // Shared preset lists know nothing of this parameter's bounds, so values outside them are
    // dropped here. The negated test drops NaN as well.
    std::erase_if(info.presets, [&](const ParamInfo::Preset& preset) {
        return !(lo <= preset.value && preset.value <= hi);
    });
    if (info.slider) {
        info.slider->lower = std::max(info.slider->lower, lo);
        info.slider->upper = std::min(info.slider->upper, hi);
        // A range that ends below its start cannot be drawn.
        if (!(info.slider->lower <= info.slider->upper)) info.slider.reset();
    }
    // Checked after tuning, so that it cannot take the place of a tool's own help or caption. Only
    // large values are repeated in formatted form; smaller ones get no caption.
    if (!info.help && !info.describe) {
        info.describe = [](double x) -> std::optional<std::string> {
            if (std::fabs(x) >= 10'000) return fmt(x, 2);
            return std::nullopt;
        };
    }
    return info;
}

}  // namespace quorvant
