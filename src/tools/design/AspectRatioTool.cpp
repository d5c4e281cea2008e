/*
 * Works out facts about a pixel size from its width and height. The constructor declares the modes
 * and numeric parameters, with the slider setup from `aspectTuning`, and `run` reads those
 * parameters by the same ids, so an id has to match in all three places. The text input is ignored
 * and no state is kept between calls. The size is checked first, then the mode picks one of two
 * reports.
 */
#include "tools/design/AspectRatioTool.hpp"

#include <cmath>
#include <string>

#include "core/guide/ParamTune.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

std::vector<ParamTuning> aspectTuning() {
    using namespace tune;
    return {
        {{"w", "newW"},
         [](ParamTune& r) {
             r.unit("px").slider(16, 7680).presets(
                 {{"1280", 1280}, {"1920", 1920}, {"2560", 2560}, {"3840", 3840}});
         }},
        {{"h"},
         [](ParamTune& r) {
             r.unit("px").slider(16, 7680).presets(
                 {{"720", 720}, {"1080", 1080}, {"1440", 1440}, {"2160", 2160}});
         }},
    };
}

}  // namespace

AspectRatioTool::AspectRatioTool()
    : TextTool({.id = AspectRatioTool::kId,
                .title = "Aspect ratio and DPI",
                .symbol = "aspectratio",
                .category = ToolCategory::design,
                .summary = "Scale dimensions, simplify ratios, and print size at a given DPI.",
                .keywords = {"aspect ratio", "resize", "16:9", "dpi", "ppi", "print size",
                             "resolution", "megapixels"},
                .modes = {{"ratio", "Aspect ratio"}, {"dpi", "Print size"}},
                .parameters = {ToolParameter::number("w", "Width (px)", 1920, 1, 100000, 1),
                               ToolParameter::number("h", "Height (px)", 1080, 1, 100000, 1),
                               ToolParameter::number("newW", "New width", 1280, 1, 100000, 1,
                                                     std::set<std::string>{"ratio"}),
                               ToolParameter::number("dpi", "DPI", 300, 1, 4800, 1,
                                                     std::set<std::string>{"dpi"})},
                .tuning = aspectTuning()},
               false) {}

std::string AspectRatioTool::run(const std::string&, const std::string& mode,
                                 const Params& params) const {
    const std::int64_t w = params.integer("w");
    const std::int64_t h = params.integer("h");
    // Runs before either mode, so the greatest common divisor and the division by `w` below never
    // see a zero or negative side. The result is then an empty string, not an error.
    if (w < 1 || h < 1) return {};

    if (mode == "ratio") {
        // Dividing both sides by their greatest common divisor gives the smallest whole-number
        // ratio: 1920 and 1080 share 120, which leaves 16:9.
        const std::int64_t g = MathExpr::gcd(w, h);
        const double newW = params.number("newW");
        // The width is cut toward zero, the height comes from the uncut width; sizes beyond the
        // whole-number range (typed far past the parameter limits) saturate instead of wrapping.
        const std::int64_t shownW =
            std::isfinite(newW) ? number::roundToInt64(std::trunc(newW)) : 0;
        // With 1920 × 1080 and a new width of 100.9, the width shows as 100 but the height is
        // 56.76, rounded to 57; the cut width would have given 56.
        const std::int64_t newH =
            number::roundToInt64(static_cast<double>(h) * newW / static_cast<double>(w));
        std::string out =
            "Ratio      " + std::to_string(w / g) + ":" + std::to_string(h / g) + " (" +
            cformat::general(static_cast<double>(w) / static_cast<double>(h), 4) + ":1)\n";
        out += "New size   " + std::to_string(shownW) + " × " + std::to_string(newH) + "\n";
        out += "Pixels     " +
               cformat::fixed(static_cast<double>(w) * static_cast<double>(h) / 1'000'000.0, 2) +
               " MP";
        return out;
    }
    if (mode == "dpi") {
        const double dpi = params.number("dpi");
        // Pixels divided by dots per inch give inches: 1920 at 300 DPI is 6.40 in, and 2.54 cm to
        // the inch makes that 16.3 cm.
        const double inW = static_cast<double>(w) / dpi;
        const double inH = static_cast<double>(h) / dpi;
        return cformat::fixed(inW, 2) + " × " + cformat::fixed(inH, 2) + " in\n" +
               cformat::fixed(inW * 2.54, 1) + " × " + cformat::fixed(inH * 2.54, 1) + " cm\nat " +
               cformat::fixed(dpi, 0) + " DPI";
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
