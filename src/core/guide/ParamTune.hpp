// What a tool's own tuning of a number parameter's presentation is written with: the handle it
// changes the guide through, and the preset lists and descriptions several tools share.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guide/GuideNumbers.hpp"
#include "core/guide/ParamGuide.hpp"

namespace quorvant {

// The guide of one parameter, in the mode it is shown for, within its declared bounds.
struct ParamTune {
    ParamInfo& info;
    std::string_view mode;
    double lo;
    double hi;

    ParamTune& unit(std::string u) {
        info.unit = std::move(u);
        return *this;
    }
    ParamTune& slider(double lower, double upper) {
        info.slider = ParamInfo::Range{lower, upper};
        return *this;
    }
    ParamTune& noSlider() {
        info.slider.reset();
        return *this;
    }
    ParamTune& presets(std::vector<ParamInfo::Preset> p) {
        info.presets = std::move(p);
        return *this;
    }
    ParamTune& help(std::string h) {
        info.help = std::move(h);
        return *this;
    }
    ParamTune& caption(ParamInfo::Describe d) {
        info.describe = std::move(d);
        return *this;
    }
};

namespace tune {

using R = std::optional<std::string>;
using Preset = ParamInfo::Preset;
using guidenum::clampedInt;
using guidenum::intText;

inline std::string F(double x, int digits) {
    return ParamGuide::fmt(x, digits);
}

// x limited to the parameter's declared bounds, so a caption never repeats, pads or counts with
// a value the parameter cannot hold.
inline double within(double x, double lo, double hi) {
    if (std::isnan(x)) return lo;
    return std::clamp(x, std::min(lo, hi), std::max(lo, hi));
}

// Preset lists several tools share; built on first use.
inline const std::vector<Preset>& pxWidths() {
    static const std::vector<Preset> p = {
        {"800", 800}, {"1080", 1080}, {"1200", 1200}, {"1920", 1920}};
    return p;
}
inline const std::vector<Preset>& pxHeights() {
    static const std::vector<Preset> p = {
        {"630", 630}, {"675", 675}, {"1080", 1080}, {"1920", 1920}};
    return p;
}
inline const std::vector<Preset>& edgeSizes() {
    static const std::vector<Preset> p = {
        {"Thumbnail", 320}, {"Email", 1024}, {"Web", 1600}, {"Full HD", 1920}, {"4K", 3840}};
    return p;
}
inline const std::vector<Preset>& speeds() {
    static const std::vector<Preset> p = {{"0.5×", 0.5}, {"1.25×", 1.25}, {"1.5×", 1.5}, {"2×", 2}};
    return p;
}
inline const std::vector<Preset>& taxRates() {
    static const std::vector<Preset> p = {{"5%", 5}, {"12%", 12}, {"18%", 18}, {"20%", 20}};
    return p;
}
inline const std::vector<Preset>& discounts() {
    static const std::vector<Preset> p = {{"10%", 10}, {"20%", 20}, {"25%", 25}, {"50%", 50}};
    return p;
}

// A picture's longer edge in pixels, 0 keeping it.
inline R longestEdge(double x) {
    if (x == 0) return "Keep the original pixel size";
    return "The longer edge becomes " + F(x, 2) +
           " px; the other keeps the ratio. e.g. 4032 × 3024 → " + F(x, 2) + " × " +
           F(std::round(x * 3024 / 4032), 2);
}

// A gradient's angle in degrees, with the four directions picked most and the one it points to.
inline void gradientAngle(ParamTune& r) {
    r.unit("°").presets({{"→", 90}, {"↓", 180}, {"↘", 135}, {"↗", 45}}).caption([](double x) -> R {
        return F(x, 2) + "° — " + ParamGuide::direction(x);
    });
}

// An amount of money as it is written.
inline R amount(double x) {
    return F(x, 2);
}

}  // namespace tune

}  // namespace quorvant
