/*
 * Derives sets of colours from one base colour, or from a random hue. `run` handles the random
 * mode first, then parses the text and converts it to OKLab, whose `a` and `b` give the chroma and
 * hue that `scale` and `harmony` build on. `shades` skips those and mixes the RGB channels
 * directly. Each helper returns lines of hex colours with labels, except the random palette, which
 * is bare hex codes.
 */
#include "tools/design/PaletteTool.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "core/tool/Prompt.hpp"
#include "platform/random/Random.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant {

PaletteTool::PaletteTool()
    : TextTool({.id = PaletteTool::kId,
                .title = "Palette generator",
                .symbol = "swatchpalette",
                .layouts = {{.kind = ResultLayout::Kind::swatches}},
                .category = ToolCategory::design,
                .summary = "Shades, tints, harmonies and a 50–950 scale from one color.",
                .keywords = {"shades", "tints", "harmony", "complementary", "triadic", "analogous",
                             "scale", "random color", "color scheme"},
                .modes = {{"scale", "50–950 scale"},
                          {"harmony", "Harmonies"},
                          {"shades", "Shades and tints"},
                          {"random", "Random palette"}},
                .sample = "#0070F3"}) {}

namespace {

std::string randomPalette() {
    std::uint64_t drawn = 0;
    try {
        // Draws a whole hue in degrees, 0 to 359. A failing random source is rethrown as a
        // `ToolError`, the error type the tool uses elsewhere.
        drawn = random::below(360);
    } catch (const random::Unavailable& e) {
        throw ToolError::unavailable(e.what());
    }
    const double hue = static_cast<double>(drawn);
    std::string out;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) out += "\n";
        // The five colours climb in lightness from 0.45 to 0.85 while the hue turns 24 degrees a
        // step, 96 in total, at one constant chroma.
        out += RGB::oklch(0.45 + 0.1 * i, 0.12, hue + 24.0 * i).hex();
    }
    return out;
}

// Takes only chroma and hue from the base; the lightness comes from the table, so the base colour
// itself need not appear in the scale.
std::string scale(double chroma, double hue) {
    struct Step {
        const char* name;
        double lightness;
    };
    constexpr Step steps[] = {{"50", 0.97},  {"100", 0.93}, {"200", 0.87}, {"300", 0.79},
                              {"400", 0.70}, {"500", 0.62}, {"600", 0.54}, {"700", 0.46},
                              {"800", 0.38}, {"900", 0.30}, {"950", 0.22}};
    std::string out;
    for (const auto& step : steps) {
        // Full chroma at lightness 0.6, fading toward both ends so the pale and deep steps stay
        // inside the gamut.
        const double distance = std::abs(step.lightness - 0.6) / 0.6;
        // The fade is quadratic, so the middle barely changes: step 500 keeps about 99.9% of the
        // chroma, step 50 about 73% and step 950 about 72%.
        const double c = chroma * (1 - 0.7 * distance * distance);
        std::string name = step.name;
        // Pads the shorter names to four characters so the hex codes line up.
        name.resize(4, ' ');
        if (!out.empty()) out += "\n";
        out += name + " " + RGB::oklch(step.lightness, c, hue).hex();
    }
    return out;
}

// Holds lightness and chroma fixed and turns only the hue, by the degrees in each row. The base is
// printed from its own RGB value, without a round trip through OKLCH.
std::string harmony(const RGB& base, double lightness, double chroma, double hue) {
    struct Row {
        const char* label;
        std::vector<double> turns;  // NaN stands for the base colour itself
    };
    // NaN compares unequal even to itself, so the marker has to be found with `std::isnan`, not
    // `==`.
    const double self = std::nan("");
    const Row rows[] = {{"Complementary        ", {self, 180}},
                        {"Analogous            ", {-30, self, 30}},
                        {"Triadic              ", {self, 120, 240}},
                        {"Split-complementary  ", {self, 150, 210}},
                        {"Tetradic             ", {self, 90, 180, 270}}};
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty()) out += "\n";
        out += row.label;
        bool first = true;
        for (const double turn : row.turns) {
            if (!first) out += "  ";
            first = false;
            out += std::isnan(turn) ? base.hex() : RGB::oklch(lightness, chroma, hue + turn).hex();
        }
    }
    return out;
}

std::string shades(const RGB& base) {
    auto toward = [&](double target, double f) {
        auto move = [&](double x) { return x + (target - x) * f; };
        return RGB{move(base.r), move(base.g), move(base.b), 1}.hex();
    };
    std::string tints = "Tints   ", darker = "\nShades  ";
    for (int i = 1; i <= 5; ++i) {
        // The mix runs from 15% to 75% in steps of 15, so neither row reaches pure white or black.
        // A channel of 0.4 gives a first tint of 0.49 and a first shade of 0.34.
        const double f = 0.15 * i;
        if (i > 1) {
            tints += "  ";
            darker += "  ";
        }
        tints += toward(1, f);
        darker += toward(0, f);
    }
    return tints + darker;
}

}  // namespace

std::string PaletteTool::run(const std::string& text, const std::string& mode,
                             const Params&) const {
    // Comes before parsing because this mode needs no base colour and must work with empty input.
    if (mode == "random") return randomPalette();

    const auto base = RGB::parse(text);
    if (!base) return text.empty() ? std::string() : prompt("Couldn’t read that color.");

    const auto lab = base->oklab();
    const double chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    // `a` and `b` are read as polar coordinates: their length is the chroma and their angle the
    // hue. `atan2` gives -180 to 180 degrees, so a negative angle is shifted by a full turn and
    // -90 becomes 270.
    double hue = std::atan2(lab.b, lab.a) * 180 / M_PI;
    if (hue < 0) hue += 360;

    if (mode == "scale") return scale(chroma, hue);
    if (mode == "harmony") return harmony(*base, lab.L, chroma, hue);
    if (mode == "shades") return shades(*base);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
