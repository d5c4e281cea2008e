// The parameter guide's inference, clean-up, formatter and shared descriptions (English locale:
// the tests run under C.UTF-8, which reads as US English).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/guide/ParamGuide.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant {
namespace {

using Range = ParamInfo::Range;

// Builds a number parameter with its default ahead of its limits, so `num("Cost", 60, 5, 150)` has
// default 60 and range 5 to 150. The step and id come last and fall back to 1 and "x".
ToolParameter num(std::string title, double def, double lo, double hi, double step = 1,
                  std::string id = "x") {
    return ToolParameter::number(std::move(id), std::move(title), def, lo, hi, step);
}

TEST(ParamGuide, NonNumberParametersGetOnlyTheirTitle) {
    // The titles carry "%", "DPI" and "(px)", which give a number parameter a unit in the cases
    // further down. Here they must stay in the label untouched, so "Secret (px)" keeps its suffix.
    const ToolParameter params[] = {
        ToolParameter::text("quality", "Quality %", "80"),
        ToolParameter::toggle("dpi", "DPI", true),
        ToolParameter::choice("opacity", "Opacity", {{"a", "A"}}),
        ToolParameter::secret("s", "Secret (px)"),
    };
    for (const auto& p : params) {
        ParamInfo info = ParamGuide::info(p, "m");
        EXPECT_EQ(info.label, p.title);
        EXPECT_FALSE(info.unit || info.slider || info.help || info.describe);
        EXPECT_TRUE(info.presets.empty());
    }
}

TEST(ParamGuide, InferenceFromTitles) {
    // An expected `std::nullopt` is a real check: the field has to be absent, and an empty string
    // or a default range would fail.
    struct Case {
        const char* title;
        double lo, hi, step;
        const char* label;
        std::optional<std::string> unit;
        std::optional<Range> slider;
        std::optional<std::string> help;
    };
    // Rows pair a title clean-up with a slider decision. A bracketed unit leaves the label, the
    // last one winning for "(px) (pt)", and "(0 = keep)" turns into help. A slider depends on both
    // span and step: 10 to 10000 by 1 gets one, 0 to 10001 by 1 doesn't, nor does 0 to 9000 by
    // 0.5, which is 18000 steps. "Count" shows that a range of 5000 steps without a unit gets
    // none.
    const Case cases[] = {
        {"Frame delay (ms)", 10, 10000, 1, "Frame delay", "ms", Range{10, 10000}, std::nullopt},
        {"Revenue growth %/mo", 0, 100, 0.1, "Revenue growth / month", "%", Range{0, 100},
         std::nullopt},
        {"Longest side (0 = keep)", 0, 20000, 1, "Longest side", std::nullopt, std::nullopt,
         "Set 0 to keep the original size."},
        {"Hue shift°", -180, 180, 1, "Hue shift", "°", Range{-180, 180}, std::nullopt},
        {"Size (px) (pt)", 0, 50, 1, "Size", "pt", Range{0, 50}, std::nullopt},
        {"Scale %", 1, 5000, 1, "Scale", "%", Range{1, 5000}, std::nullopt},
        {"Speed ×", 0.1, 16, 0.1, "Speed", "×", Range{0.1, 16}, std::nullopt},
        {"BPM", 20, 300, 1, "Tempo", "bpm", Range{20, 300}, std::nullopt},
        {"Frames per second", 1, 60, 1, "Frames per second", "fps", Range{1, 60}, std::nullopt},
        {"Export DPI", 72, 2400, 1, "Export DPI", "dpi", Range{72, 2400}, std::nullopt},
        {"Count", 0, 5000, 1, "Count", std::nullopt, std::nullopt, std::nullopt},
        {"Width (px)", 0, 10001, 1, "Width", "px", std::nullopt, std::nullopt},
        {"Width (px)", 0, 9000, 0.5, "Width", "px", std::nullopt, std::nullopt},
        {"Big %", 0, 1'000'000, 1, "Big", "%", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // `inferred` sees just the title, limits and step, so sliders derived from a default value
        // can't appear here; those are checked through `info` in DefaultBasedSlider.
        ParamInfo info = ParamGuide::inferred(c.title, c.lo, c.hi, c.step);
        EXPECT_EQ(info.label, c.label) << c.title;
        EXPECT_EQ(info.unit, c.unit) << c.title;
        EXPECT_EQ(info.slider, c.slider) << c.title;
        EXPECT_EQ(info.help, c.help) << c.title;
        EXPECT_TRUE(info.presets.empty());
    }
}

TEST(ParamGuide, Captions) {
    struct Case {
        ToolParameter p;
        double x;
        std::optional<std::string> caption;
    };
    // Sizes are read in binary units and shown in decimal ones: 100 KB is 102,400 bytes, shown as
    // 102 KB, and 20 MB is 20,971,520 bytes, shown as 21 MB. A delay of 200 ms gives 1000 / 200 =
    // 5 frames a second. The signed "more"/"less" wording needs a range without a unit, hence no
    // caption for "Shift %".
    const Case cases[] = {
        {num("Frame delay (ms)", 100, 10, 10000), 200, "200 ms per frame ≈ 5 frames a second"},
        {num("Delay (s)", 1, 0, 600), 90, "1 min 30 s"},
        {num("Min size (KB)", 0, 0, 1000), 0, "Include every file"},
        {num("Min size (KB)", 0, 0, 1000), 100, "Skip files smaller than 102 KB"},
        {num("Part (MB)", 25, 1, 1000), 20, "Each part up to 21 MB"},
        {num("Tone (Hz)", 440, 20, 2000), 440, "440 Hz ≈ note A4 · midrange"},
        {num("Gain (dB)", 0, -20, 20), -6, "0.5× the amplitude — clearly quieter"},
        {num("Speed ×", 1, 0.1, 16, 0.1), 1, "Normal speed"},
        {num("Speed ×", 1, 0.1, 16, 0.1), 2, "2× — a 10 min clip becomes 5 min"},
        {num("Turn°", 0, -180, 180), 0, "No change"},
        {num("Turn°", 0, -180, 180), 12.5, "12.5°"},
        {num("Shift", 0, -100, 100), 8, "+8 — more"},
        {num("Shift", 0, -100, 100), -3, "-3 — less"},
        {num("Shift", 0, -100, 100), 0, "0 — unchanged"},
        {num("Shift %", 0, -100, 100), 8, std::nullopt},
        {num("Cost", 60, 0, 1'000'000'000), 250000, "250,000"},
        {num("Cost", 60, 0, 1'000'000'000), 9999, std::nullopt},
        {num("Longest side (0 = keep)", 0, 0, 100), 5, "Set 0 to keep the original size."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParamGuide::info(c.p, "m").caption(c.x), c.caption) << c.p.title << " at " << c.x;
    }
}

TEST(ParamGuide, DefaultBasedSlider) {
    // When the full range is too wide, the slider runs from the minimum to a round number above
    // the default: 60 gives 500 and 3000 gives 20000. A modest range such as 5 to 150 is kept
    // whole.
    EXPECT_EQ(ParamGuide::info(num("Cost", 60, 0, 1'000'000'000), "m").slider, (Range{0, 500}));
    EXPECT_EQ(ParamGuide::info(num("Cost", 60, 5, 150), "m").slider, (Range{5, 150}));
    EXPECT_EQ(ParamGuide::info(num("Cost", 3000, 10, 5'000'000), "m").slider, (Range{10, 20000}));
    // A zero or negative default offers no scale to size the slider by, so there is none.
    EXPECT_FALSE(ParamGuide::info(num("Cost", 0, 0, 5'000'000), "m").slider);
    EXPECT_FALSE(ParamGuide::info(num("Cost", -5, -10, 5'000'000), "m").slider);
    // Built directly because `num` takes the default as a double, and these cases need raw text. "
    // 60" must be refused for its leading space, although a plain 60 over the same kind of range
    // yields a slider.
    ToolParameter spaced("x", "Cost", ToolParameter::Number{0, 5'000'000, 1}, " 60");
    EXPECT_FALSE(ParamGuide::info(spaced, "m").slider);
    ToolParameter unreadable("x", "Cost", ToolParameter::Number{0, 5'000'000, 1}, "sixty");
    EXPECT_FALSE(ParamGuide::info(unreadable, "m").slider);
}

TEST(ParamGuide, NiceCeil) {
    // Rounds up to 1, 2, 5 or 10 times a power of ten: 120 becomes 200 and 7 becomes 10, while
    // exact steps such as 2000 stay put. Zero, negatives and NaN have no usable magnitude and give
    // 1.
    const std::pair<double, double> cases[] = {{4, 5},   {120, 200},       {2000, 2000}, {0.3, 0.5},
                                               {0, 1},   {-7, 1},          {1, 1},       {7, 10},
                                               {10, 10}, {std::nan(""), 1}};
    for (auto [x, want] : cases) EXPECT_DOUBLE_EQ(ParamGuide::niceCeil(x), want) << x;
}

TEST(ParamGuide, Fmt) {
    // The second argument is a maximum number of decimals, so trailing zeros are dropped.
    EXPECT_EQ(ParamGuide::fmt(1234.5, 2), "1,234.5");
    EXPECT_EQ(ParamGuide::fmt(3.0, 2), "3");
    // 0.125 is exact in binary, which makes this a true tie.
    EXPECT_EQ(ParamGuide::fmt(0.125, 2), "0.12");  // half to even
    EXPECT_EQ(ParamGuide::fmt(-1234567, 0), "-1,234,567");
    EXPECT_EQ(locale::formatDecimal(1234.5, 2, "de_DE"), "1.234,5");
    EXPECT_EQ(locale::formatByteCount(0), "Zero KB");
    EXPECT_EQ(locale::formatByteCount(512), "512 bytes");
    EXPECT_EQ(locale::formatByteCount(1'500'000), "1.5 MB");
    EXPECT_EQ(locale::formatByteCount(1'250'000'000), "1.25 GB");
}

TEST(ParamGuide, Descriptions) {
    using G = ParamGuide;
    EXPECT_EQ(G::duration(0), "Off");
    EXPECT_EQ(G::duration(45), "45 s");
    EXPECT_EQ(G::duration(-5), "-5 s");
    // The unit is chosen before rounding: 59.96 is below 60, so it stays in seconds and then
    // rounds to "60 s".
    EXPECT_EQ(G::duration(59.96), "60 s");
    EXPECT_EQ(G::duration(90), "1 min 30 s");
    EXPECT_EQ(G::duration(120), "2 min");
    EXPECT_EQ(G::duration(3600), "1 h 0 min");
    // 3725 is 3600 + 125, so the leftover 5 seconds are dropped once hours are shown.
    EXPECT_EQ(G::duration(3725), "1 h 2 min");
    EXPECT_EQ(G::duration(1e300), std::nullopt);
    EXPECT_EQ(G::hertz(261.63), "261.63 Hz ≈ note C4 · midrange");
    EXPECT_EQ(G::hertz(55), "55 Hz ≈ note A1 · deep bass");
    // The note is the nearest semitone to A4 = 440 Hz: 12 × log2(8000 / 440) ≈ 50.2, and 50
    // semitones above A4 is B8. Zero and infinity have no such logarithm, hence no text.
    EXPECT_EQ(G::hertz(8000), "8,000 Hz ≈ note B8 · treble");
    EXPECT_EQ(G::hertz(0), std::nullopt);
    EXPECT_EQ(G::hertz(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(G::decibels(0), "0 dB — unchanged");
    // The ratio is 10^(dB / 20): -6 gives about 0.501 and 3 gives about 1.41, shortened for
    // display.
    EXPECT_EQ(G::decibels(-6), "0.5× the amplitude — clearly quieter");
    EXPECT_EQ(G::decibels(3), "1.4× the amplitude — slightly louder");
    EXPECT_EQ(G::decibels(6), "2× the amplitude — clearly louder");
    EXPECT_EQ(G::decibels(-3), "0.71× the amplitude — slightly quieter");
    EXPECT_EQ(G::quality(39), "39% — tiny files, blocky artifacts");
    EXPECT_EQ(G::quality(72), "72% — good for the web, artifacts hard to spot");
    EXPECT_EQ(G::quality(93), "93% — maximum, largest files");
    EXPECT_EQ(G::tempo(120), "120 beats a minute — Allegro (fast)");
    EXPECT_EQ(G::tempo(59.5), "59.5 beats a minute — Largo (very slow)");
    // Angles run clockwise from the top in eight 45° sectors, each centred on its direction. 340
    // is past 337.5 and wraps round to the top, -90 counts as 270, and the halfway value 22.5 goes
    // to the next sector.
    const std::pair<double, const char*> directions[] = {
        {0, "to top"},   {360, "to top"},  {90, "to right"},       {135, "to bottom right"},
        {340, "to top"}, {-90, "to left"}, {22.5, "to top right"}, {std::nan(""), "to top"}};
    for (auto [x, want] : directions) EXPECT_EQ(G::direction(x), want) << x;
}

TEST(ParamGuide, CaptionFallsBackToHelp) {
    // A `describe` that returns nothing must not hide the help line.
    ParamInfo info{.label = "x", .help = "Help line", .describe = [](double) {
                       return std::optional<std::string>();
                   }};
    EXPECT_EQ(info.caption(1), "Help line");
    // With `describe` cleared, `caption` has to test it before calling; help is cleared too, as it
    // would otherwise still be returned.
    info.describe = nullptr;
    info.help.reset();
    EXPECT_EQ(info.caption(1), std::nullopt);
}

TEST(ParamGuide, PresetEqualityAndHash) {
    PresetHash h;
    // 0.0 and -0.0 compare equal but differ in their bits, so hashing the raw bits would break the
    // rule that equal keys hash alike.
    EXPECT_EQ(h(ParamInfo::Preset("a", 0.0)), h(ParamInfo::Preset("a", -0.0)));
    // The repeated "a" collapses while "b" with the same value stays, so the label counts towards
    // equality.
    std::unordered_set<ParamInfo::Preset, PresetHash> set{{"a", 1}, {"a", 1}, {"b", 1}};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quorvant
