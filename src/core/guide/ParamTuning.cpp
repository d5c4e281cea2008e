// The presentation every tool's number parameters of a kind share (quality, dpi, opacity), and
// then the tool's own tuning of the parameter, applied after the general inference.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/guide/ParamGuide.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

namespace {

using namespace tune;

// A4 is about 8.27 by 11.69 inches, so inches times dpi gives pixels: 300 dpi makes 2481 × 3507
// px.
R printSize(double x) {
    const char* use = x < 100   ? "screen only"
                      : x < 200 ? "readable, small files"
                      : x < 400 ? "sharp print quality"
                                : "archival, large files";
    return F(x, 2) + " dpi — " + use + ". An A4 page becomes " + F(std::round(8.27 * x), 2) +
           " × " + F(std::round(11.69 * x), 2) + " px";
}

// The first two bounds are inclusive: 15 is still "Barely there" and 40 still "Subtle".
R opacity(double x) {
    if (x <= 15) return "Barely there";
    if (x <= 40) return "Subtle";
    if (x < 100) return "Clearly visible";
    return "Fully opaque";
}

}  // namespace

// The names "quality", "dpi" and "opacity" return before the tool is looked at, so a tool's own
// tuning for a parameter so named is not applied.
void ParamGuide::tune(ParamInfo& info, const Tool* tool, std::string_view param,
                      std::string_view mode, double lo, double hi) {
    ParamTune r{info, mode, lo, hi};
    if (param == "quality") {
        // A quality not measured in percent keeps its inferred guide, since these presets and
        // captions are percentages.
        if (info.unit == "%") {
            r.slider(std::max(lo, 10.0), hi)
                .presets({{"Small", 50}, {"Web", 72}, {"High", 85}, {"Best", 95}})
                .caption([](double x) -> R { return quality(x); });
        }
        return;
    }
    if (param == "dpi") {
        r.unit("dpi")
            .presets({{"Screen", 72}, {"Draft", 150}, {"Print", 300}, {"Archive", 600}})
            .caption(printSize);
        return;
    }
    if (param == "opacity") {
        r.presets({{"Faint", 10}, {"Subtle", 25}, {"Clear", 60}, {"Solid", 100}}).caption(opacity);
        return;
    }
    if (!tool) return;
    for (const ParamTuning& tuning : tool->tuning()) {
        if (std::find(tuning.params.begin(), tuning.params.end(), param) != tuning.params.end()) {
            // `r` refers to the caller's info, so the change happens in place. The first tuning
            // that names the parameter is the only one applied.
            tuning.apply(r);
            return;
        }
    }
}

}  // namespace quorvant
