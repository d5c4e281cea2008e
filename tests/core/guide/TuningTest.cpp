// The per-tool presentation table, exercised by tool and parameter id through the guide.
#include <gtest/gtest.h>

#include "core/catalog/ToolRegistry.hpp"
#include "core/guide/ParamGuide.hpp"

namespace quorvant {
namespace {

using Range = ParamInfo::Range;
using Preset = ParamInfo::Preset;

// The numbers run default, lowest, highest, step. Step falls back to 1, so the tables below pass
// it just for the fractional parameters: speed, rate and churn, at 0.1.
ToolParameter num(std::string id, std::string title, double def, double lo, double hi,
                  double step = 1) {
    return ToolParameter::number(std::move(id), std::move(title), def, lo, hi, step);
}

// The guide of a parameter as a catalogued tool presents it; a tool that isn't catalogued tunes
// nothing of its own.
ParamInfo guide(const ToolParameter& p, const std::string& tool, std::string_view mode) {
    // The lookup gives a null pointer for an id outside the catalogue, and the overload without a
    // tool then answers. Such ids still get what the parameter alone implies: "unknown" below
    // keeps its declared range as the slider.
    const Tool* t = ToolRegistry::tool(tool);
    return t ? ParamGuide::info(p, *t, mode) : ParamGuide::info(p, mode);
}

// Labels are dropped but the order is kept, so the comparisons below also fix the order in which
// presets are offered, such as 0, 45, -45 for an angle.
std::vector<double> values(const ParamInfo& info) {
    std::vector<double> out;
    for (const auto& p : info.presets) out.push_back(p.value);
    return out;
}

// Both guides share id, tool, mode and bounds and differ in the title alone, so it is the "%" in
// "Quality %" that turns the tuning on.
TEST(Tuning, QualityNeedsAPercentUnit) {
    auto tuned = guide(num("quality", "Quality %", 80, 1, 100), "imgcompress", "jpg");
    // The slider is narrower than the declared 1 to 100; its low end is raised to 10.
    EXPECT_EQ(tuned.slider, (Range{10, 100}));
    EXPECT_EQ(values(tuned), (std::vector<double>{50, 72, 85, 95}));
    EXPECT_EQ(tuned.caption(85), "85% — high, near-lossless for photos");
    auto untuned = guide(num("quality", "Quality", 80, 1, 100), "imgcompress", "jpg");
    // Without the unit the parameter loses its presets and its caption, and the caption is an
    // absent value, not an empty string.
    EXPECT_TRUE(untuned.presets.empty());
    EXPECT_EQ(untuned.caption(85), std::nullopt);
}

// Each row goes through the same lookup and checks slider, presets and unit together, because a
// change to one tuning entry can shift any of the three.
TEST(Tuning, SlidersAndPresets) {
    struct Case {
        std::string tool, mode;
        ToolParameter p;
        // An absent range means that no slider is offered, as for a start number that may run to a
        // million.
        std::optional<Range> slider;
        std::vector<double> presets;
        // The unit need not come from the title: "Top left" yields px and "Resolution" yields dpi,
        // while "Angle" has none.
        std::optional<std::string> unit;
    };
    // Sliders may cover less than the declared bounds: 1 to 20000 becomes 64 to 4096, or starts at
    // 0 where 0 means keep. Presets aren't held to the slider: a part size slides from 1 to 500 MB
    // yet offers 4095. The mode matters too, since a PIN offers lengths 4, 6, 8 and a password 12
    // to 32, and so does the tool: "start" has presets under rename and none under pdfstamp.
    const Case cases[] = {
        {"imgresize",
         "fit",
         num("max", "Longest side (px)", 1600, 1, 20000),
         Range{64, 4096},
         {320, 1024, 1600, 1920, 3840},
         "px"},
        {"imgcompress",
         "jpg",
         num("max", "Longest side (0 = keep)", 0, 0, 20000),
         Range{0, 4096},
         {0, 320, 1024, 1600, 1920, 3840},
         "px"},
        {"pdfstamp",
         "numbers",
         num("start", "Start at", 1, 0, 10'000'000),
         std::nullopt,
         {},
         std::nullopt},
        {"rename",
         "apply",
         num("start", "Start number", 1, 0, 1'000'000),
         std::nullopt,
         {0, 1, 100},
         std::nullopt},
        {"duplicates",
         "list",
         num("minKB", "Minimum size (KB)", 1, 0, 1000),
         std::nullopt,
         {0, 1, 100},
         "KB"},
        {"split",
         "split",
         num("mb", "Part size (MB)", 25, 1, 100000),
         Range{1, 500},
         {20, 25, 100, 4095},
         "MB"},
        {"video",
         "speed",
         num("factor", "Speed ×", 1, 0.1, 16, 0.1),
         Range{0.1, 4},
         {0.5, 1.25, 1.5, 2},
         "×"},
        {"password",
         "pin",
         num("length", "Length", 6, 4, 128),
         Range{4, 64},
         {4, 6, 8},
         std::nullopt},
        {"password",
         "password",
         num("length", "Length", 20, 4, 128),
         Range{4, 64},
         {12, 16, 20, 32},
         std::nullopt},
        {"pdfstamp",
         "watermark",
         num("angle", "Angle", 45, -90, 90),
         Range{-90, 90},
         {0, 45, -45},
         std::nullopt},
        {"dates",
         "add",
         num("days", "Days", 30, -3650, 3650),
         Range{-365, 365},
         {7, 30, 90, -30},
         std::nullopt},
        {"css", "shadow", num("tl", "Top left", 12, 0, 200), Range{0, 100}, {0, 6, 12, 24}, "px"},
        {"imgsplit",
         "grid",
         num("rows", "Rows", 1, 1, 20),
         Range{1, 20},
         {1, 2, 3, 4},
         std::nullopt},
        {"dpi-anywhere",
         "m",
         num("dpi", "Resolution", 300, 36, 1200),
         Range{36, 1200},
         {72, 150, 300, 600},
         "dpi"},
        {"unknown", "m", num("w", "Width", 100, 1, 500), Range{1, 500}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto info = guide(c.p, c.tool, c.mode);
        // Tool and parameter id are added to the message because many rows share one loop and a
        // bare mismatch wouldn't tell which one broke.
        EXPECT_EQ(info.slider, c.slider) << c.tool << " " << c.p.id;
        EXPECT_EQ(values(info), c.presets) << c.tool << " " << c.p.id;
        EXPECT_EQ(info.unit, c.unit) << c.tool << " " << c.p.id;
    }
    // Where 0 stands for keeping the size, the help says so and the first preset is labelled
    // "Keep" in place of a bare 0.
    auto compress = guide(num("max", "Longest side (0 = keep)", 0, 0, 20000), "imgcompress", "jpg");
    EXPECT_EQ(compress.help, "Set 0 to keep the original size.");
    EXPECT_EQ(compress.presets.front(), Preset("Keep", 0));
    auto days = guide(num("days", "Days", 30, -3650, 3650), "dates", "add");
    // The label carries the typographic minus sign (U+2212), not the ASCII hyphen, so a comparison
    // with "-30" would fail.
    EXPECT_EQ(days.presets.back().label, "−30");
}

TEST(Tuning, Captions) {
    struct Case {
        std::string tool, mode;
        ToolParameter p;
        // The value being captioned, which is separate from the default inside the parameter.
        double x;
        // Absent where there is nothing useful to say: -3 days is under a week, and a fuel economy
        // of 0 lies below the declared minimum.
        std::optional<std::string> caption;
    };
    // Strengths are rounded down: a PIN digit is worth log2(10), so 6 digits give 19.9 and show
    // 19, and 21 nanoid characters at 6 bits give 126. Other rows round to nearest: 30 / 7 is 4.3
    // weeks, and 70 kg is 154.3 lb, shown as 154. Churn compounds monthly, 1 - 0.95^12 = 46%, with
    // a life of 1 / 0.05 = 20 months. Ten pages in threes round up to 4 files.
    const Case cases[] = {
        {"video", "speed", num("factor", "Speed ×", 1, 0.1, 16, 0.1), 2,
         "2× — a 10 min clip becomes 5 min"},
        {"password", "nanoid", num("length", "Length", 21, 4, 128), 21, "≈ 126 bits — very strong"},
        {"password", "pin", num("length", "Length", 6, 4, 128), 6, "≈ 19 bits — weak"},
        {"password", "password", num("length", "Length", 20, 4, 128), 8, "≈ 51 bits — fair"},
        {"dates", "add", num("days", "Days", 30, -3650, 3650), 30, "≈ 4.3 weeks ahead"},
        {"dates", "add", num("days", "Days", 30, -3650, 3650), -3, std::nullopt},
        {"dates", "add", num("days", "Days", 30, -3650, 3650), -14, "≈ 2 weeks back"},
        {"rename", "apply", num("pad", "Number digits", 2, 1, 8), 3,
         "Numbers look like 001, 002, 003…"},
        {"cidr", "info", num("prefix", "Prefix", 24, 0, 32), 24, "/24 = 256 addresses per subnet"},
        {"css", "shadow", num("x", "X offset", 0, -100, 100), 4, "+4 — more"},
        {"css", "gradient", num("angle", "Angle", 90, 0, 360), 135, "135° — to bottom right"},
        {"finance", "compound", num("rate", "Rate %", 7, 0, 100, 0.1), 0, "No growth"},
        {"finance", "compound", num("rate", "Rate %", 7, 0, 100, 0.1), 6,
         "Money doubles in about 12 years at 6% a year"},
        {"pdfstamp", "bates", num("digits", "Digits", 6, 1, 12), 4, "e.g. ABC0001"},
        {"pdfstamp", "bates", num("digits", "Digits", 6, 1, 12), 1, "e.g. ABC1"},
        {"imgresize", "fit", num("max", "Longest side (px)", 1600, 1, 20000), 1600,
         "The longer edge becomes 1,600 px; the other keeps the ratio. e.g. 4032 × 3024 → 1,600 × "
         "1,200"},
        {"imgresize", "percent", num("pct", "Scale %", 50, 1, 1000), 150,
         "e.g. 4000 × 3000 → 6,000 × 4,500 · enlarging softens detail"},
        {"any", "m", num("dpi", "DPI", 300, 36, 1200), 300,
         "300 dpi — sharp print quality. An A4 page becomes 2,481 × 3,507 px"},
        {"any", "m", num("opacity", "Opacity", 50, 0, 100), 15, "Barely there"},
        {"password", "passphrase", num("words", "Words", 5, 3, 16), 3,
         "≈ 38 bits — e.g. maple-orbit-candle"},
        {"base", "convert", num("custom", "Also show base", 36, 2, 36), 16,
         "Also shows each number in base 16 — e.g. 255 = ff"},
        {"base", "convert", num("custom", "Also show base", 36, 2, 36), 2,
         "Also shows each number in base 2 — e.g. 255 = 11111111"},
        {"health", "bmi", num("height", "Height (cm)", 175, 100, 250), 180, "180 cm = 5′ 11″"},
        {"health", "bmi", num("weight", "Weight (kg)", 70, 20, 300), 70, "70 kg = 154 lb"},
        {"bizcalc", "saas", num("churn", "Churn %", 3, 0, 100, 0.1), 5,
         "≈ 46% of customers lost per year · average life 20 months"},
        {"costs", "fuel", num("economy", "Economy", 7, 1, 30), 0, std::nullopt},
        {"audio", "pitch", num("pitch", "Pitch", 0, -24, 24), -12, "-12 semitones (one octave)"},
        {"audio", "pitch", num("pitch", "Pitch", 0, -24, 24), 3, "+3 semitones"},
        {"audio", "normalize", num("peak", "Peak", -1, -20, 0), -1,
         "Loudest moment lands at -1 dBFS — as loud as possible without clipping"},
        {"totp", "code", num("digits", "Digits", 6, 6, 8), 7, "Almost every service uses 6."},
        {"tones", "beat", num("bpm", "BPM", 120, 20, 300), 100,
         "100 beats a minute — Andante (walking)"},
        {"pdfpages", "split", num("n", "Pages per part", 1, 1, 1000), 3,
         "A 10-page PDF becomes 4 files of up to 3 pages"},
        {"folder", "tree", num("depth", "Depth", 2, 1, 10), 1, "Shows folders 1 level deep"},
    };
    for (const auto& c : cases) {
        // The caption is compared as an optional, so a row without one fails if any text appears,
        // even an empty one.
        EXPECT_EQ(guide(c.p, c.tool, c.mode).caption(c.x), c.caption)
            << c.tool << " " << c.p.id << " " << c.x;
    }
}

// Captions that build text as long as the value asks for would otherwise try to make a string of
// 1e12 zeros.
TEST(Tuning, CaptionsStayBoundedForHugeValues) {
    // Values typed past the declared bounds are limited to them before repeating or padding.
    struct Case {
        std::string tool, mode;
        ToolParameter p;
        double x;
        std::string caption;
    };
    // Bates digits stop at the declared 12, for infinity as well, giving eleven zeros and a 1;
    // padding stops at 8 above and 1 below. The base example is worked out in base 36, where 7 ×
    // 36 + 3 = 255 gives "73", while the typed number is printed as it is. Sixteen words at about
    // 12.9 bits each make 206.
    const Case cases[] = {
        {"pdfstamp", "bates", num("digits", "Digits", 6, 1, 12), 1e12, "e.g. ABC000000000001"},
        {"pdfstamp", "bates", num("digits", "Digits", 6, 1, 12),
         std::numeric_limits<double>::infinity(), "e.g. ABC000000000001"},
        {"rename", "apply", num("pad", "Number digits", 2, 1, 8), 1e18,
         "Numbers look like 00000001, 00000002, 00000003…"},
        {"rename", "apply", num("pad", "Number digits", 2, 1, 8), -1e18,
         "Numbers look like 1, 2, 3…"},
        {"base", "convert", num("custom", "Also show base", 36, 2, 36), 1e9,
         "Also shows each number in base 1,000,000,000 — e.g. 255 = 73"},
        {"password", "passphrase", num("words", "Words", 5, 3, 16), 1e15,
         "≈ 206 bits — e.g. "
         "maple-orbit-candle-river-tulip-rocket-violet-anchor-summit-pebble-lantern-harbor-falcon-"
         "meadow-copper-willow"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guide(c.p, c.tool, c.mode).caption(c.x), c.caption) << c.tool << " " << c.p.id;
    }
    // Strength is plain multiplication, about 6.49 bits a character, and repeats nothing, so the
    // typed length is used without the limit of 128.
    auto strength = guide(num("length", "Length", 20, 4, 128), "password", "password");
    EXPECT_EQ(strength.caption(1e300), "≈ 6.491853096329675e+300 bits — very strong");
}

}  // namespace
}  // namespace quorvant
