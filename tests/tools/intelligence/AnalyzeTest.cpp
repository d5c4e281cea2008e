// The image analyzer over codes from the image family's own writers, a real face and drawn
// horizons.
#include <gtest/gtest.h>

#include <cmath>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// The analyzer is run on real picture files, and the exact text it reports is checked, because the
// layout depends on how many files and codes there are. The helpers write pictures into a scratch
// folder that belongs to one test: codes drawn by the registered code tools, or a two-colour
// landscape with a known slope. Each path then goes through one entry point that picks the mode,
// with code reading as the default. Failures surface as thrown errors, whose message is checked in
// place of a report.
class AnalyzeTest : public ::testing::Test {
  protected:
    std::string analyze(std::vector<Path> files, const std::string& mode = "codes") {
        return runText("analyze", mode, ToolInput::makeFiles(std::move(files)));
    }
    // A code picture made by the qr or barcode tool.
    Path code(const std::string& name, const std::string& tool, const std::string& mode,
              const std::string& text) {
        const Tool* t = ToolRegistry::tool(tool);
        ToolResult r = t->perform(ToolInput::makeText(text), mode, t->defaultParams(), {});
        return writeBytes(dir_ / name, r.image());
    }
    // Ground below a line through the middle rising `degrees` to the right, sky above.
    Path horizon(const std::string& name, double degrees, int w = 800, int h = 500) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
        const double slope = std::tan(degrees * M_PI / 180);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows count downwards, so subtracting the slope term lifts the line towards the
                // right. At 5 degrees and 800 by 500 the slope is about 0.087: the line is at row
                // 285 in the left column and near row 215 in the right one.
                const double line = h / 2.0 - (x - w / 2.0) * slope;
                const bool ground = y > line;
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = ground ? 60 : 150;
                p[1] = ground ? 90 : 190;
                p[2] = ground ? 40 : 240;
                p[3] = 255;
            }
        return writeRgba(dir_ / name, w, h, rgba);
    }
    ScratchDir dir_;
};

TEST_F(AnalyzeTest, CodesFromTheCodeWritersAreRead) {
    const Path qr = code("qr.png", "qr", "text", "https://example.org/a?b=1");
    const Path ean = code("ean.png", "barcode", "ean13", "4006381333931");
    EXPECT_EQ(analyze({qr}), "https://example.org/a?b=1");
    // A single file holding a single code gives the bare text. With a second file, each one gets a
    // heading with its name, and each code its kind in brackets.
    EXPECT_EQ(analyze({qr, ean}),
              "\u2014 qr.png\n[QR] https://example.org/a?b=1\n\n\u2014 ean.png\n[EAN13] "
              "4006381333931");
    const Path code128 = code("c128.png", "barcode", "code128", "QV-2024");
    EXPECT_EQ(analyze({code128, qr}).substr(0, 30), "\u2014 c128.png\n[Code128] QV-2024");

    // Two codes in one picture: one bracketed line each.
    const Image a = Img::load(code("a.png", "qr", "text", "first"));
    const Image b = Img::load(code("b.png", "qr", "text", "second"));
    const Image both = *Img::join({a, b}, true, 40, {255, 255, 255, 255});
    const Path pair = writeBytes(dir_ / "pair.png", Img::pngData(both));
    const std::string found = analyze({pair});
    // Either order passes, since the order of codes found within one picture is not pinned down
    // here.
    EXPECT_TRUE(found == "[QR] first\n[QR] second" || found == "[QR] second\n[QR] first") << found;

    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 200, 200));
    EXPECT_EQ(analyze({blank}), "No codes found.");
    EXPECT_EQ(analyze({}), "");
}

// Many files are read side by side; the report keeps their order, and a file that can't be read
// fails the run with the first such file in the given order, as reading one after another would.
TEST_F(AnalyzeTest, ManyFilesKeepTheirOrderAndTheFirstBadFileIsNamed) {
    std::vector<Path> files;
    std::string expected;
    for (int i = 0; i < 9; ++i) {
        const std::string text = "item " + std::to_string(i);
        files.push_back(code("c" + std::to_string(i) + ".png", "qr", "text", text));
        expected +=
            (i ? "\n\n" : "") + std::string("\u2014 c") + std::to_string(i) + ".png\n[QR] " + text;
    }
    EXPECT_EQ(analyze(files), expected);

    std::vector<Path> withBad = files;
    // The bad file goes between c4 and c5, and another goes last. Whichever of them fails first in
    // time, the message has to name the earlier one.
    withBad.insert(withBad.begin() + 5,
                   writeBytes(dir_ / "first-bad.png", std::vector<std::uint8_t>{1, 2, 3}));
    withBad.push_back(writeBytes(dir_ / "second-bad.png", std::vector<std::uint8_t>{4, 5, 6}));
    try {
        analyze(withBad);
        ADD_FAILURE() << "a file that isn't a picture was read";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("first-bad.png"), std::string::npos) << e.what();
    }
}

TEST_F(AnalyzeTest, FacesAreCountedAndPlaced) {
    const Path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
    // An assert, not an expect: without the photo the checks below would have nothing to read.
    ASSERT_TRUE(std::filesystem::exists(astronaut)) << "python3-skimage is not installed";
    const std::string faces = analyze({astronaut}, "faces");
    EXPECT_EQ(faces.substr(0, 13), "1 face\n  #1  ") << faces;
    EXPECT_NE(faces.find("quality 0.00  roll "), std::string::npos) << faces;
    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 300, 300));
    EXPECT_EQ(analyze({blank}, "faces"), "0 faces");
}

TEST_F(AnalyzeTest, HorizonAngleAndOtherModes) {
    for (double degrees : {5.0, -3.0, 0.0}) {
        const std::string said = analyze({horizon("h.png", degrees)}, "horizon");
        double tilt = 0, rotate = 0;
        // Both numbers must be parsed, so the level picture has to be reported as a horizon tilted
        // by 0; "No horizon found." would match nothing and stop the test.
        ASSERT_EQ(
            std::sscanf(said.c_str(), "Horizon tilted %lf\u00b0. Rotate by %lf", &tilt, &rotate), 2)
            << said;
        EXPECT_NEAR(tilt, degrees, 0.5) << said;
        // Exact comparison works because both values are parsed from printed text. For a level
        // horizon 0 equals -0.
        EXPECT_EQ(rotate, -tilt) << said;
        std::filesystem::remove(dir_ / "h.png");
    }
    const Path blank = writeBytes(dir_ / "blank.png", textPage({}, 300, 300));
    EXPECT_EQ(analyze({blank}, "horizon"), "No horizon found.");
    // Any other mode id is the horizon.
    EXPECT_EQ(analyze({blank}, "Horizon"), "No horizon found.");
    EXPECT_EQ(errorMessage([&] { analyze({blank}, "tags"); }),
              "Describing photos needs an image-classification model, which isn\u2019t installed.");
}

}  // namespace
