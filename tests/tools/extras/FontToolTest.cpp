/*
 * Runs the "fonts" extra in its info, preview and installed modes and compares exact text, error
 * messages and the pixels of decoded PNG files. The suite set-up has Python make two font files
 * once in a scratch folder, and the tests then read them from there. The DejaVu fonts of the
 * machine supply the rest, so the expected version, glyph count and family names depend on the
 * installed package. The weight table is checked last by direct calls, without any font file.
 */
#include <gtest/gtest.h>

#include "ExtrasTestSupport.hpp"
#include "tools/extras/FontFaces.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

const Path kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// Fonts made for the test with fontTools: a collection of three DejaVu faces, and a variable
// font with weight and width axes.
const char* const kMakeFonts = R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.TupleVariation import TupleVariation
from fontTools.ttLib.ttCollection import TTCollection
out = sys.argv[1]
c = TTCollection()
c.fonts = [TTFont('/usr/share/fonts/truetype/dejavu/' + n)
           for n in ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf', 'DejaVuSansMono.ttf']]
c.save(out + '/three.ttc')
def box(w):
    p = TTGlyphPen(None)
    p.moveTo((50, 0)); p.lineTo((50, 700)); p.lineTo((50 + w, 700)); p.lineTo((50 + w, 0))
    p.closePath()
    return p.glyph()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(['.notdef', 'A'])
fb.setupCharacterMap({0x41: 'A'})
fb.setupGlyf({'.notdef': box(400), 'A': box(300)})
fb.setupHorizontalMetrics({'.notdef': (500, 50), 'A': (500, 50)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Test Variable', 'styleName': 'Regular',
                   'psName': 'TestVariable-Regular'})
fb.setupOS2(usWeightClass=600)
fb.setupPost()
fb.setupFvar(axes=[('wght', 100, 400, 900, 'Weight'), ('wdth', 75, 100, 100, 'Width')],
             instances=[])
fb.setupGvar({'A': [TupleVariation({'wght': (0, 1, 1)}, [(0, 0)] * 8)], '.notdef': []})
fb.save(out + '/variable.ttf')
)";

class FontTool : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of the suite, so the Python run is paid for
    // once. Tests must treat the folder as read-only, since a change would reach the tests after
    // it.
    static void SetUpTestSuite() {
        fonts_ = new ScratchDir;
        // With "-c", Python puts the code's first extra argument in sys.argv[1], which the script
        // uses as its output folder; the folder therefore has to exist first.
        const ProgramRun run = runProgram("/usr/bin/python3", {"-c", kMakeFonts, fonts_->path()});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    static void TearDownTestSuite() {
        delete fonts_;
        fonts_ = nullptr;
    }
    static ScratchDir* fonts_;
};

ScratchDir* FontTool::fonts_ = nullptr;

}  // namespace

TEST_F(FontTool, DescribesEveryFace) {
    const std::string sans = runOnFiles("fonts", {kDejaVu / "DejaVuSans.ttf"}, "info").text();
    EXPECT_EQ(sans.substr(0, sans.find("\nCopyright")),
              "Family     DejaVu Sans\n"
              "Style      Book\n"
              "PostScript DejaVuSans\n"
              "Version    Version 2.37\n"
              "Weight     0.00 (\u22121 thin \u2026 1 black)\n"
              "Glyphs     6253");
    EXPECT_NE(sans.find("\nLicense    Fonts are (c) Bitstream"), std::string::npos);
    EXPECT_NE(sans.find("\nFeatures   "), std::string::npos);
    EXPECT_EQ(sans.find("Variable"), std::string::npos);

    // A collection gives one block per face, weights by the weight class.
    const std::string three = runOnFiles("fonts", {fonts_->path() / "three.ttc"}, "info").text();
    std::vector<std::string> families, weights;
    // Each round starts at a line break and takes the line after it, so the very first line is not
    // seen here; it is put in front of the families below. On the last line the inner find gives
    // npos, and substr clamps the length to what is left.
    for (std::size_t at = 0; (at = three.find('\n', at)) != std::string::npos; ++at) {
        const std::string line = three.substr(at + 1, three.find('\n', at + 1) - at - 1);
        if (line.rfind("Family", 0) == 0) families.push_back(line);
        // Labels are padded to 11 columns, so four characters from index 11 of "Weight     0.40 ("
        // are "0.40".
        if (line.rfind("Weight", 0) == 0) weights.push_back(line.substr(11, 4));
    }
    families.insert(families.begin(), three.substr(0, three.find('\n')));
    EXPECT_EQ(families,
              (std::vector<std::string>{"Family     DejaVu Sans", "Family     DejaVu Sans",
                                        "Family     DejaVu Sans Mono"}));
    // The bold face shares its family name with the regular one, so the weight is what tells the
    // blocks apart: 0.40 for bold between two of 0.00.
    EXPECT_EQ(weights, (std::vector<std::string>{"0.00", "0.40", "0.00"}));
    EXPECT_NE(three.find("Glyphs     6253\n"), std::string::npos);

    const std::string variable =
        runOnFiles("fonts", {fonts_->path() / "variable.ttf"}, "info").text();
    // The weight is 0.30, which the table gives for the OS/2 class 600; the wght axis default of
    // 400 would give 0.00. The name table was built without a version string, so that label stands
    // alone.
    EXPECT_EQ(variable,
              "Family     Test Variable\n"
              "Style      Regular\n"
              "PostScript TestVariable-Regular\n"
              "Version    \n"
              "Weight     0.30 (\u22121 thin \u2026 1 black)\n"
              "Glyphs     2\n"
              "Variable   Weight, Width");
}

TEST_F(FontTool, FilesThatAreNoFonts) {
    ScratchDir dir;
    const Path text = dir.write("notes.txt", "not a font");
    EXPECT_EQ(runOnFiles("fonts", {text}, "info").text(), "Not a font file.");
    // Among fonts it adds nothing; a folder or a missing file counts as no font either.
    const std::string mixed =
        runOnFiles("fonts", {text, dir.path(), kDejaVu / "DejaVuSans.ttf"}, "info").text();
    EXPECT_EQ(mixed.rfind("Family     DejaVu Sans\n", 0), 0u);
    // Info answers with a plain sentence for such a file, while preview has nothing to draw and
    // reports an error.
    EXPECT_EQ(errorMessage([&] { runOnFiles("fonts", {text}, "preview", {}, dir.path()); }),
              "notes.txt isn\u2019t a font.");
    EXPECT_EQ(errorMessage([] { runOnFiles("fonts", {}, "info"); }),
              "Add a font file (or choose Installed families).");
}

TEST_F(FontTool, SpecimensHaveOneBandPerFace) {
    ScratchDir out;
    const ToolResult r =
        runOnFiles("fonts", {fonts_->path() / "three.ttc"}, "preview", {}, out.path());
    ASSERT_EQ(r.files(), std::vector<Path>{out / "three-preview.png"});
    const Pixels p = decodePngFile(r.files()[0]);
    EXPECT_EQ(p.width, 1600);
    // Each face takes 264 rows and the picture 40 more: 832 rows for three faces, 304 for the
    // single face further down.
    EXPECT_EQ(p.height, 3 * 264 + 40);
    // The sample in ink at 72 pixels below the first label; nothing beyond the bands' margin.
    auto darkIn = [&](int y0, int y1) {
        // Only the red channel is compared, which is enough to tell dark ink from a white ground.
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width; ++x) dark += p.at(x, y)[0] < 100;
        return dark;
    };
    EXPECT_GT(darkIn(44, 44 + 72), 1000);
    EXPECT_EQ(darkIn(p.height - 12, p.height), 0);
    std::filesystem::create_directories(Path(QUORVANT_SCREENS));
    // Runs repeat, and without overwrite_existing copy_file would fail on the picture left by the
    // previous one.
    std::filesystem::copy_file(r.files()[0], Path(QUORVANT_SCREENS) / "fonts-preview-ttc.png",
                               std::filesystem::copy_options::overwrite_existing);

    // An empty sample leaves the labels only: the 72-pixel band stays white.
    const ToolResult labels =
        runOnFiles("fonts", {kDejaVu / "DejaVuSans.ttf"}, "preview", {{"sample", ""}}, out.path());
    const Pixels q = decodePngFile(labels.files().at(0));
    EXPECT_EQ(q.height, 304);
    int dark = 0;
    // The limit is 200 here instead of 100, so that even pale antialiased edges of a stray sample
    // would count.
    for (int y = 44; y < 290; ++y)
        for (int x = 0; x < q.width; ++x) dark += q.at(x, y)[0] < 200;
    EXPECT_EQ(dark, 0);
}

TEST_F(FontTool, InstalledFamiliesFilteredWithoutTrimming) {
    const auto installed = [](const std::string& filter) {
        return runExtra("fonts", ToolInput::makeNone(), "installed", {{"filter", filter}}).text();
    };
    // Capitals in the filter still find "DejaVu Sans Mono", so matching ignores case.
    const std::string mono = installed("MONO");
    EXPECT_NE(mono.find("\nDejaVu Sans Mono"), std::string::npos) << mono;
    EXPECT_EQ(mono.find("\nDejaVu Sans\n"), std::string::npos);
    const std::string all = installed("");
    // No family whose name begins with a dot is listed.
    EXPECT_EQ(all.find("\n."), std::string::npos);
    // Sorted, each family once.
    std::vector<std::string> names;
    // Names begin after the blank line that follows the count. The last name may lack a line
    // break, so its end is clamped to the text's size, and end + 1 then stops the loop.
    for (std::size_t at = all.find("\n\n") + 2; at < all.size();) {
        const std::size_t end = std::min(all.find('\n', at), all.size());
        names.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Comparing neighbours finds every duplicate only because the list is sorted, as checked just
    // before.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(all.substr(0, all.find('\n')), std::to_string(names.size()) + " families");
    EXPECT_EQ(installed("zzz-no-such-family"), "0 families\n\n");
    // The trailing space is part of the filter: trimmed, it would have matched "DejaVu Sans Mono".
    EXPECT_EQ(installed("dejavu sans mono "), "0 families\n\n");
}

TEST(FontWeight, ByTheTable) {
    // Values between classes lie on a straight line: 250 is halfway from 100 to 400, so it gets
    // half of −0.8, and 500 gets half of 0.3. Classes 1 and 1000 take the values of 100 and 900.
    const std::pair<int, double> cases[] = {{100, -0.8},  {400, 0},    {600, 0.3},
                                            {700, 0.4},   {900, 0.62}, {1, -0.8},
                                            {1000, 0.62}, {500, 0.15}, {250, -0.4}};
    for (const auto& [weightClass, trait] : cases)
        EXPECT_NEAR(fontfaces::weightTrait(weightClass), trait, 1e-9) << weightClass;
}
