/*
 * Builds snippets of CSS, and a px and rem conversion table, from parameters alone. `run` matches
 * the mode to one free function, which reads its own parameters by id and returns the finished
 * text; nothing is kept between calls. The constructor declares those ids with their defaults and
 * the modes that use them, and `cssTuning` attaches units, sliders and presets to the same ids.
 * Renaming a parameter therefore means changing its declaration, its tuning entry and the function
 * that reads it together. An unreadable base colour falls back to a default, while an unusable
 * viewport range is reported as invalid input.
 */
#include "tools/design/CSSGenerator.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/guide/ParamTune.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "tools/design/RGB.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

using Modes = std::set<std::string>;

// Taken to a fixed count of decimals, halves away from zero.
double decimals(double x, double scale) {
    // `scale` is a power of ten, not a count of digits: 1000 keeps three places, so 1.30208
    // becomes 1302.08, then 1302, then 1.302.
    return std::round(x * scale) / scale;
}

std::string fmt(double x) {
    return MathExpr::format(x);
}

// Reads the parameter as an integer, for values written into the CSS without decimals; code that
// scales or divides a value reads it with `number` instead.
std::string whole(const Params& params, const std::string& id) {
    return std::to_string(params.integer(id));
}

std::string trimSpacesTabs(std::string_view s) {
    std::size_t begin = s.find_first_not_of(" \t");
    // A piece made only of blanks has no first character to keep. Returning here also keeps `npos`
    // from reaching `substr`, which throws when the start lies past the end.
    if (begin == std::string_view::npos) return {};
    std::size_t end = s.find_last_not_of(" \t");
    return std::string(s.substr(begin, end - begin + 1));
}

// Splits the comma-separated colours into stops spread evenly from 0% to 100%. The colour text is
// copied into the CSS as typed, without being parsed as a colour.
std::string gradient(const Params& params) {
    std::vector<std::string> pieces;
    const std::string& colors = params.string("colors");
    std::size_t start = 0;
    // When no comma is left, `comma` becomes the size and `start` ends one past it, which stops
    // the loop. An empty list runs one pass and adds nothing.
    while (start <= colors.size()) {
        std::size_t comma = colors.find(',', start);
        if (comma == std::string::npos) comma = colors.size();
        // Skips zero-length pieces, so a doubled or trailing comma adds no stop: "red,,blue" gives
        // two pieces.
        if (comma > start)
            pieces.push_back(trimSpacesTabs(std::string_view(colors).substr(start, comma - start)));
        start = comma + 1;
    }
    const std::size_t n = pieces.size();
    std::string list;
    for (std::size_t i = 0; i < n; ++i) {
        // A single colour sits at 0%, which also avoids dividing by zero. Positions are cut to
        // whole percents, so four colours land at 0, 33, 66 and 100.
        const double position =
            n < 2 ? 0 : std::trunc(static_cast<double>(i) / static_cast<double>(n - 1) * 100);
        if (i > 0) list += ", ";
        list += pieces[i] + " " + std::to_string(static_cast<int>(position)) + "%";
    }
    // Only the conic and linear forms use the angle. Linear is the fallback for any other kind.
    const std::string& kind = params.string("kind");
    if (kind == "radial") return "background: radial-gradient(circle at center, " + list + ");";
    if (kind == "conic")
        return "background: conic-gradient(from " + whole(params, "angle") + "deg, " + list + ");";
    return "background: linear-gradient(" + whole(params, "angle") + "deg, " + list + ");";
}

std::string shadow(const Params& params) {
    // The parameter is a percentage and CSS wants a fraction: 12 becomes 0.12.
    const double opacity = params.number("opacity") / 100;
    if (params.flag("layered")) {
        // Read as fractional numbers because the layers take quarters and halves of them: a `y` of
        // 9 gives 2.25px in the first layer.
        const double x = params.number("x"), y = params.number("y");
        const double blur = params.number("blur"), spread = params.number("spread");
        // Each row holds the factor for offsets, blur and spread, then the factor for opacity.
        // With y 8, blur 24, spread -4 and 12% opacity, the rows give y offsets of 2, 4 and 8px,
        // blurs of 6, 12 and 24px, spreads of -1, -2 and -4px, and alphas of 0.030, 0.060 and
        // 0.120. The last row is the shadow as entered.
        constexpr std::array<std::array<double, 2>, 3> layers{{{0.25, 0.25}, {0.5, 0.5}, {1, 1}}};
        // The hairline ring comes first with a fixed alpha, so it does not follow the opacity
        // parameter.
        std::string out = "box-shadow:\n  0 0 0 1px rgba(0, 0, 0, 0.08),\n  ";
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const auto [k, q] = layers[i];
            if (i > 0) out += ",\n  ";
            out += fmt(x * k) + "px " + fmt(y * k) + "px " + fmt(blur * k) + "px " +
                   fmt(spread * k) + "px rgba(0, 0, 0, " + cformat::fixed(q * opacity, 3) + ")";
        }
        return out + ";";
    }
    return "box-shadow: " + whole(params, "x") + "px " + whole(params, "y") + "px " +
           whole(params, "blur") + "px " + whole(params, "spread") + "px rgba(0, 0, 0, " +
           cformat::fixed(opacity, 2) + ");";
}

std::string radius(const Params& params) {
    // Top left, top right, bottom right, bottom left is the clockwise order the `border-radius`
    // shorthand expects; another order would round the wrong corners.
    const std::array<std::int64_t, 4> corners{params.integer("tl"), params.integer("tr"),
                                              params.integer("br"), params.integer("bl")};
    // Four equal corners are written as one value, which CSS applies to all of them.
    if (corners[0] == corners[1] && corners[1] == corners[2] && corners[2] == corners[3])
        return "border-radius: " + std::to_string(corners[0]) + "px;";
    std::string out = "border-radius:";
    // Appended piece by piece: GCC 12 misreports " " + std::string (-Wrestrict).
    for (const auto corner : corners) (out += ' ') += std::to_string(corner) + "px";
    return out + ";";
}

// Moves each channel the fraction `f` of its way to `target`: 0 leaves the colour alone and 1
// reaches the target. A channel of 0.88 becomes 0.748 at 0.15 toward 0, and 0.952 at 0.6 toward 1.
// The result is opaque whatever the alpha of `c`.
RGB toward(const RGB& c, double target, double f) {
    auto move = [&](double x) { return x + (target - x) * f; };
    return RGB{move(c.r), move(c.g), move(c.b), 1};
}

// The panel tint takes only the red, green and blue of the base; its alpha is the fixed 0.15,
// which lets the blurred backdrop show through. An unreadable colour gives a white tint. The blur
// is written twice because some WebKit browsers know only the prefixed property.
std::string glass(const Params& params) {
    const RGB base = RGB::parse(params.string("color")).value_or(RGB{1, 1, 1, 1});
    const auto [r, g, b] = base.rgb255();
    return "background: rgba(" + std::to_string(r) + ", " + std::to_string(g) + ", " +
           std::to_string(b) +
           ", 0.15);\nbackdrop-filter: blur(12px) saturate(160%);\n-webkit-backdrop-filter: "
           "blur(12px) saturate(160%);\nborder: 1px solid rgba(255, 255, 255, 0.25);\n"
           "border-radius: 12px;";
}

// The raised look comes from two shadows of the background's own colour at opposite offsets: a
// darker one to the lower right and a lighter one to the upper left, as if lit from the upper
// left. All three colours must come from the same base, or the surface stops blending into its
// page.
std::string neumorph(const Params& params) {
    const RGB base = RGB::parse(params.string("color")).value_or(RGB{0.88, 0.90, 0.93, 1});
    return "background: " + base.hex() + ";\nborder-radius: 16px;\nbox-shadow: 8px 8px 16px " +
           toward(base, 0, 0.15).hex() + ",\n            -8px -8px 16px " +
           toward(base, 1, 0.6).hex() + ";";
}

std::string brutal(const Params& params) {
    const auto base = RGB::parse(params.string("color"));
    return "background: " + (base ? base->hex() : std::string("#FFE600")) +
           ";\nborder: 3px solid #000;\nborder-radius: 0;\nbox-shadow: 6px 6px 0 #000;\n"
           "font-weight: 700;";
}

// Finds the straight line through the two points (minVw, minSize) and (maxVw, maxSize) and writes
// it as a rem part plus a vw part, held between the two sizes. For 16 to 48px over 375 to 1440px
// the slope is 0.03005 and the intercept 4.732px, giving clamp(1rem, 0.296rem + 3.005vw, 3rem).
std::string clamp(const Params& params) {
    const double minSize = params.number("minSize"), maxSize = params.number("maxSize");
    const double minVw = params.number("minVw"), maxVw = params.number("maxVw");
    // Equal widths would divide by zero below. The negated form also rejects NaN, which a plain
    // `<=` test would let through.
    if (!(maxVw > minVw))
        throw ToolError::invalidInput("Max viewport must be larger than min viewport.");
    const double slope = (maxSize - minSize) / (maxVw - minVw);
    const double intercept = minSize - minVw * slope;
    // Lengths are divided by 16, so the rem values assume a 16px root. One vw is a hundredth of
    // the viewport width, hence the slope times 100.
    return "font-size: clamp(" + fmt(decimals(minSize / 16, 1000)) + "rem, " +
           fmt(decimals(intercept / 16, 1000)) + "rem + " + fmt(decimals(slope * 100, 1000)) +
           "vw, " + fmt(decimals(maxSize / 16, 1000)) + "rem);";
}

// Converts the one number both ways, as pixels and as rem, then lists common sizes for the same
// root. At a root of 16, 24px is 1.5rem and 24rem is 384px.
std::string rem(const Params& params) {
    const double px = params.number("px");
    double root = params.number("root");
    // Raises a root below 1 to 1 before it is used as a divisor; the negated test catches NaN as
    // well.
    if (!(root > 1)) root = 1;
    std::string out = fmt(px) + "px = " + fmt(decimals(px / root, 10000)) + "rem\n";
    out += fmt(px) + "rem = " + fmt(px * root) + "px\n\nCommon";
    for (const int v : {4, 8, 12, 14, 16, 20, 24, 32, 48, 64})
        (out += '\n') += std::to_string(v) + "px  " + fmt(v / root) + "rem";  // see radius()
    return out;
}

// Each size is the root times the ratio raised to the step's exponent, so `base` is the root
// itself and neighbouring steps differ by one factor of the ratio. With 16 and 1.25, `xs` is
// 10.24px, shown as 0.64rem and 10.2px, and `2xl` is 31.25px, shown as 1.953rem and 31.3px.
std::string typescale(const Params& params) {
    const double base = params.number("root");
    // The ratio is a choice parameter, so it arrives as text and has to be parsed; text that is
    // not a number falls back to 1.25.
    const double ratio = number::parseDouble(params.string("ratio")).value_or(1.25);
    struct Step {
        const char* name;
        int exponent;
    };
    // Exponents rise by one from row to row, and the rows are printed in this order, so a new step
    // needs both its place and its exponent to fit.
    constexpr Step steps[] = {{"xs", -2}, {"sm", -1}, {"base", 0}, {"lg", 1}, {"xl", 2},
                              {"2xl", 3}, {"3xl", 4}, {"4xl", 5},  {"5xl", 6}};
    std::string out;
    for (const auto& step : steps) {
        const double size = base * std::pow(ratio, step.exponent);
        if (!out.empty()) out += "\n";
        out += std::string("--text-") + step.name + ": " + fmt(decimals(size / 16, 1000)) +
               "rem;  /* " + fmt(decimals(size, 10)) + "px */";
    }
    return out;
}

// Ids listed together in an entry share one setup, such as the four corners or the two viewport
// widths.
std::vector<ParamTuning> cssTuning() {
    using namespace tune;
    return {
        {{"angle"}, gradientAngle},
        {{"blur"},
         [](ParamTune& r) {
             r.unit("px").presets({{"Tight", 4}, {"Soft", 24}, {"Floating", 60}});
         }},
        {{"x", "y", "spread"}, [](ParamTune& r) { r.unit("px"); }},
        {{"tl", "tr", "br", "bl"},
         [](ParamTune& r) {
             r.unit("px").slider(0, 100).presets({{"0", 0}, {"6", 6}, {"12", 12}, {"24", 24}});
         }},
        {{"minSize", "maxSize"}, [](ParamTune& r) { r.unit("px").slider(8, 128); }},
        {{"minVw", "maxVw"},
         [](ParamTune& r) {
             r.unit("px").slider(320, 2560).presets(
                 {{"Phone", 375}, {"Tablet", 768}, {"Laptop", 1440}, {"Wide", 1920}});
         }},
        {{"px"},
         [](ParamTune& r) {
             // The factor 0.0625 is 1/16, so 24 px is captioned as 1.5 rem. It is fixed and does
             // not follow the `root` parameter, which is why the caption names the 16 px root.
             r.unit("px").slider(0, 128).caption([](double x) -> R {
                 return F(x, 2) + " px = " + F(x * 0.0625, 4) + " rem at 16 px root";
             });
         }},
        {{"root"},
         [](ParamTune& r) {
             r.unit("px").slider(8, 32).presets({{"Browser default", 16}});
         }},
    };
}

}  // namespace

// The mode sets on the parameters tie each one to the modes whose functions read it; `root` serves
// both `rem` and `typescale`, and `color` serves the three surface styles.
CSSGenerator::CSSGenerator()
    : TextTool(
          {.id = CSSGenerator::kId,
           .title = "CSS generator",
           .symbol = "paintbrush",
           .layouts = {{.kind = ResultLayout::Kind::css,
                        .modes = {"gradient", "shadow", "radius", "glass", "neumorph", "brutal"}},
                       {.kind = ResultLayout::Kind::typeScale, .modes = {"typescale"}}},
           .category = ToolCategory::design,
           .summary = "Gradients, shadows, border radius, glass, clamp() type and px ⇄ rem.",
           .keywords = {"gradient", "box shadow", "text shadow", "border radius", "glassmorphism",
                        "neumorphism", "clamp", "rem", "px", "fluid type", "brutalism"},
           .modes = {{"gradient", "Gradient"},
                     {"shadow", "Box shadow"},
                     {"radius", "Border radius"},
                     {"glass", "Glass"},
                     {"neumorph", "Neumorphism"},
                     {"brutal", "Neo-brutalism"},
                     {"clamp", "Fluid clamp()"},
                     {"rem", "px ⇄ rem"},
                     {"typescale", "Type scale"}},
           .parameters =
               {ToolParameter::choice(
                    "kind", "Type",
                    {{"linear", "Linear"}, {"radial", "Radial"}, {"conic", "Conic"}}, "linear",
                    Modes{"gradient"}),
                ToolParameter::number("angle", "Angle", 135, 0, 360, 1, Modes{"gradient"}),
                ToolParameter::text("colors", "Colors", "#0070F3, #7928CA", "", Modes{"gradient"}),
                ToolParameter::number("x", "X", 0, -100, 100, 1, Modes{"shadow"}),
                ToolParameter::number("y", "Y", 8, -100, 100, 1, Modes{"shadow"}),
                ToolParameter::number("blur", "Blur", 24, 0, 200, 1, Modes{"shadow"}),
                ToolParameter::number("spread", "Spread", -4, -100, 100, 1, Modes{"shadow"}),
                ToolParameter::number("opacity", "Opacity %", 12, 0, 100, 1, Modes{"shadow"}),
                ToolParameter::toggle("layered", "Layered (softer)", true, Modes{"shadow"}),
                ToolParameter::number("tl", "Top left", 12, 0, 500, 1, Modes{"radius"}),
                ToolParameter::number("tr", "Top right", 12, 0, 500, 1, Modes{"radius"}),
                ToolParameter::number("br", "Bottom right", 12, 0, 500, 1, Modes{"radius"}),
                ToolParameter::number("bl", "Bottom left", 12, 0, 500, 1, Modes{"radius"}),
                ToolParameter::text("color", "Base color", "#E0E5EC", "",
                                    Modes{"glass", "neumorph", "brutal"}),
                ToolParameter::number("minSize", "Min size (px)", 16, 1, 400, 1, Modes{"clamp"}),
                ToolParameter::number("maxSize", "Max size (px)", 48, 1, 400, 1, Modes{"clamp"}),
                ToolParameter::number("minVw", "Min viewport (px)", 375, 100, 4000,
                                      1, Modes{"clamp"}),
                ToolParameter::number("maxVw", "Max viewport (px)", 1440, 100, 4000, 1,
                                      Modes{"clamp"}),
                ToolParameter::number("px", "Pixels", 24, 0, 10000, 1, Modes{"rem"}),
                ToolParameter::number("root", "Root size", 16, 1, 100, 1,
                                      Modes{"rem", "typescale"}),
                ToolParameter::choice("ratio", "Ratio",
                                      {{"1.125", "Major second 1.125"},
                                       {"1.2", "Minor third 1.2"},
                                       {"1.25", "Major third 1.25"},
                                       {"1.333", "Perfect fourth 1.333"},
                                       {"1.5", "Perfect fifth 1.5"},
                                       {"1.618", "Golden 1.618"}},
                                      "1.25", Modes{"typescale"})},
           .hints = {{"glass", "Frosted translucent panel (backdrop blur)."},
                     {"neumorph", "Soft extruded look using a light and a dark shadow."},
                     {"brutal", "Thick borders and hard offset shadow."},
                     {"clamp", "Font size that grows smoothly between two screen widths."},
                     {"typescale", "A set of heading sizes from a root size and ratio."}},
           .tuning = cssTuning()},
          false) {}

// The mode strings must equal the ids declared in the constructor, since a mode declared there
// without a branch here ends in the `unknownMode` error.
std::string CSSGenerator::run(const std::string&, const std::string& mode,
                              const Params& params) const {
    if (mode == "gradient") return gradient(params);
    if (mode == "shadow") return shadow(params);
    if (mode == "radius") return radius(params);
    if (mode == "glass") return glass(params);
    if (mode == "neumorph") return neumorph(params);
    if (mode == "brutal") return brutal(params);
    if (mode == "clamp") return clamp(params);
    if (mode == "rem") return rem(params);
    if (mode == "typescale") return typescale(params);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
