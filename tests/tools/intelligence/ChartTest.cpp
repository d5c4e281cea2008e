// The chart maker: CSV to points by the table of edge cases, then real runs read back pixel by
// pixel (background, the first series' colour, the size at scale 2) and the size bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "CaseTable.hpp"
#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/Chart.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

struct Plotted {
    std::string label;
    std::optional<double> x;
    double value;
    std::string series;
    bool operator==(const Plotted&) const = default;
};

std::vector<Plotted> plotted(const std::string& csv) {
    std::vector<Plotted> out;
    for (const ChartTool::Point& p : ChartTool::parse(csv))
        out.push_back({p.label, p.x, p.value, p.series});
    return out;
}

TEST(ChartParse, EdgeCases) {
    struct Case {
        std::string csv;
        std::vector<Plotted> points;
    };
    const std::vector<Case> cases = {
        // An unquoted thousands separator makes a third field with no header column.
        {"Month,Sales\nJan,1,200", {{"Jan", {}, 1, "Sales"}}},
        {"Month,Sales\nJan,\"1,200\"", {{"Jan", {}, 1200, "Sales"}}},
        // An empty second header field of a two-column header is "Value"; with three it stays.
        {"Item,\nA,5", {{"A", {}, 5, "Value"}}},
        {"Item,,B\nA,5,6", {{"A", {}, 5, ""}, {"A", {}, 6, "B"}}},
        // Labels that are numbers are x values; cells are trimmed, labels are not.
        {"x,y\n1.5,2\n 3,4", {{"1.5", 1.5, 2, "y"}, {" 3", {}, 4, "y"}}},
        // Non-numbers are skipped; rows with one field too; row then column order.
        {"L;A;B\nr1;x;2\nr2\nr3; 7 ;8e1",
         {{"r1", {}, 2, "B"}, {"r3", {}, 7, "A"}, {"r3", {}, 80, "B"}}},
        // A value with trailing text, infinities and NaN are no numbers.
        {"L,V\na,3kg\nb,inf\nc,nan\nd,-2", {{"d", {}, -2, "V"}}},
    };
    forEachCase(cases, &Case::csv, [](const Case& c) { EXPECT_EQ(plotted(c.csv), c.points); });

    struct Failure {
        std::string csv;
        std::string message;
    };
    const std::vector<Failure> failures = {
        {"", "Paste CSV with a header row and at least one data row."},
        {"Month,Sales\n\n", "Paste CSV with a header row and at least one data row."},
        {"Only\nA\nB", "No numeric values found."},
        {"L,V\na,b", "No numeric values found."},
    };
    forEachCase(failures, &Failure::csv, [](const Failure& f) {
        EXPECT_EQ(errorMessage([&] { ChartTool::parse(f.csv); }), f.message);
    });

    std::string many = "L,A,B\n";
    for (int i = 0; i < 50'001; ++i) many += "r,1,2\n";
    EXPECT_EQ(errorMessage([&] { ChartTool::parse(many); }),
              "A chart can show at most 100,000 values. Paste fewer rows or columns.");
}

TEST(ChartTicks, NiceSteps) {
    EXPECT_EQ(chart::niceTicks(0, 5, 5), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(chart::niceTicks(0, 87, 4), (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(chart::niceTicks(-3, 12, 3), (std::vector<double>{-5, 0, 5, 10, 15}));
    const std::vector<double> small = chart::niceTicks(0, 0.03, 3);
    EXPECT_NEAR(small.back(), 0.03, 1e-12);
}

class ChartRun : public ::testing::Test {
  protected:
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        std::array<int, 3> at(int x, int y) const {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            return {rgba[i], rgba[i + 1], rgba[i + 2]};
        }
        // Whether any pixel is within 3 levels of the colour.
        bool holds(DrawColor c) const {
            for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
                if (std::abs(rgba[i] - std::lround(c.r * 255)) <= 3 &&
                    std::abs(rgba[i + 1] - std::lround(c.g * 255)) <= 3 &&
                    std::abs(rgba[i + 2] - std::lround(c.b * 255)) <= 3)
                    return true;
            return false;
        }
    };

    ToolResult run(const std::string& csv, const std::string& mode, Params params = {}) {
        const Tool* tool = ToolRegistry::tool("chart");
        return tool->perform(ToolInput::makeText(csv), mode, tool->mergedParams(params), {});
    }
    Picture picture(const std::string& csv, const std::string& mode, Params params = {}) {
        const ToolResult r = run(csv, mode, std::move(params));
        const Image image = Img::load(writeBytes(dir_ / "chart.png", r.image()));
        return {image.width(), image.height(), *Img::premultipliedRgba(image)};
    }
    static std::array<int, 3> rgb(DrawColor c) {
        return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255))};
    }
    static bool near(std::array<int, 3> a, std::array<int, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 2) return false;
        return true;
    }
    ScratchDir dir_;
};

TEST_F(ChartRun, ThemesSizesAndSeriesColours) {
    // One series of one bar: the bar's middle is the first palette colour, the corner the theme's
    // background, and the picture twice the size in points.
    const Picture light = picture("Fruit,Count\nPlum,3", "bar");
    EXPECT_EQ(light.width, 2400);
    EXPECT_EQ(light.height, 1400);
    EXPECT_EQ(light.at(2, 2), (std::array<int, 3>{255, 255, 255}));
    EXPECT_TRUE(near(light.at(1100, 900), rgb(chart::kPalette[0])));

    Params dark;
    dark.set("theme", "dark");
    dark.set("width", "600");
    dark.set("height", "400");
    dark.set("title", "Fruit");
    const Picture pie = picture("Fruit,Count\nPlum,3\nPear,5", "pie", dark);
    EXPECT_EQ(pie.width, 1200);
    EXPECT_EQ(pie.height, 800);
    EXPECT_EQ(pie.at(2, 2), (std::array<int, 3>{10, 10, 10}));
    // Each label has its own colour in a pie; the title and legend use the theme's text colour.
    EXPECT_TRUE(pie.holds(chart::kPalette[0]));
    EXPECT_TRUE(pie.holds(chart::kPalette[1]));
    EXPECT_TRUE(pie.holds(chart::textColor(true)));
    // "Dark" with a capital is not the dark theme.
    dark.set("theme", "Dark");
    EXPECT_EQ(picture("Fruit,Count\nPlum,3", "pie", dark).at(2, 2),
              (std::array<int, 3>{255, 255, 255}));

    // Every kind draws its series in the palette's order; an unknown kind draws bars.
    const std::string two = "Month,North,South\nJan,3,4\nFeb,5,2\nMar,4,6";
    for (const std::string mode : {"bar", "line", "area", "scatter", "columns"}) {
        SCOPED_TRACE(mode);
        const Picture p = picture(two, mode);
        EXPECT_TRUE(p.holds(chart::kPalette[0]));
        EXPECT_TRUE(p.holds(chart::kPalette[1]));
        EXPECT_FALSE(p.holds(chart::kPalette[2]));
    }
    const Picture bar = picture("Fruit,Count\nPlum,3", "bar");
    EXPECT_EQ(picture("Fruit,Count\nPlum,3", "columns").rgba, bar.rgba);
}

TEST_F(ChartRun, SizesOutsideTheBounds) {
    struct Case {
        std::string width, height, message;
    };
    const std::vector<Case> cases = {
        {"0", "700", "Chart render failed."},
        {"-5", "700", "Chart render failed."},
        {"wide", "700", "Chart render failed."},
        {"100000", "100000", "That chart is too large to draw. Choose a smaller width or height."},
        {"1e300", "10", "That chart is too large to draw. Choose a smaller width or height."},
        // Within the pixel budget but past what cairo can make.
        {"20000", "20", "Chart render failed."},
    };
    forEachCase(cases, &Case::width, [&](const Case& c) {
        Params p;
        p.set("width", c.width);
        p.set("height", c.height);
        EXPECT_EQ(errorMessage([&] { run("A,B\nx,1", "bar", p); }), c.message);
    });
    // Sizes past the declared range are not clamped: 5,000 points wide stays 10,000 pixels.
    Params wide;
    wide.set("width", "5,000");
    wide.set("height", "250");
    const Picture p = picture("A,B\nx,1\ny,2", "line", wide);
    EXPECT_EQ(p.width, 10000);
    EXPECT_EQ(p.height, 500);
}

}  // namespace
