// The filter, watermark, split and icon tools through the loaded image module, with fixtures made
// by libvips here; ICO and ICNS files are read back entry by entry.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "core/json/Json.hpp"
#include "core/tool/DeclaredParams.hpp"
#include "platform/img/Img.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;
using vips::VImage;

using qt::bytes;

namespace {

// Runs the filter, watermark, split and icon tools on small pictures whose right results can be
// worked out here, then opens what was written and compares pixels, sizes, names and error texts.
// The tests lean on the base fixture: fixture() saves an input, run() performs one mode and yields
// the path written, and failure() yields the error text, or "(no error)". Results gather in one
// output folder, so a name used earlier in a test is taken later on, and outputs() lists that
// folder whole so that a leftover shows. Free functions supply the sRGB curve, test pictures and
// readers that take ICO and ICNS files apart byte by byte.
class ImageEffectsTest : public qt::ImageFileToolTest {
  protected:
    // Everything in the output folder, hidden names too.
    std::set<std::string> outputs() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out_.path()))
            names.insert(e.path().filename().string());
        return names;
    }
};

// The sRGB curve from a byte value to linear light from 0 to 1. 10 gives 0.039, below the bend,
// and is divided by 12.92 to 0.003; 128 gives 0.502 and goes through the power to about 0.216.
double toLinear(double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The way back from linear light. A sum with negative weights can leave the range 0 to 1, so it is
// clamped first: -0.4 gives 0 and 1.7 gives 255. The result isn't rounded, which is one reason the
// comparisons allow a tolerance.
double toByte(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    const double e =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return e * 255;
}

// A grey image from rows of values, top row first.
VImage greys(const std::vector<std::vector<double>>& rows) {
    // libvips must be started before the first image is made, and callers build pictures with this
    // before any tool has run.
    qt::startVips();
    // The width is taken from the first row, so there must be at least one row and all must be
    // equally long.
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    std::vector<double> flat;
    for (const auto& r : rows) flat.insert(flat.end(), r.begin(), r.end());
    VImage g = VImage::new_matrix(w, h, flat.data(), static_cast<int>(flat.size()))
                   .cast(VIPS_FORMAT_UCHAR);
    // The picture began as a matrix of numbers; the tag makes it count as sRGB colour. copy
    // changes the header and leaves the pixels alone.
    return VImage::bandjoin({g, g, g}).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// A small photo-like picture: colour gradients and a bright disc.
VImage photo(int w, int h) {
    qt::startVips();
    VImage xy = VImage::xyz(w, h);
    // The squared distance from the centre is compared with h * h / 9, a radius of a third of the
    // height: 16 pixels for a height of 48.
    VImage disc =
        ((xy[0] - w / 2) * (xy[0] - w / 2) + (xy[1] - h / 2) * (xy[1] - h / 2)) < (h * h / 9);
    // Blue can run past 255 in a tall picture, and the cast below clips it: at 48 × 64 the last
    // pixel comes to (47 + 63) × 2.67, about 293.
    VImage r = xy[0] * (255.0 / w), g = xy[1] * (255.0 / h), b = (xy[0] + xy[1]) * (128.0 / w);
    // The disc is laid into the red band alone; green and blue run on through it.
    return VImage::bandjoin({(disc).ifthenelse(250.0, r), g, b})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

TEST_F(ImageEffectsTest, FiltersNameOutputsAndKeepEverySize) {
    const Path a = fixture("a.jpg", photo(64, 48));
    // The added opaque alpha band lets the test see below that a filter hands back four bands for
    // four.
    const Path b = fixture("b.png", photo(48, 64).bandjoin_const({255}));
    ImageFilters filters;
    ToolContext context;
    context.outputDirectory = out_.path();
    ToolResult r =
        filters.perform(ToolInput::makeFiles({a, b}), "sepia", {{"amount", "80"}}, context);
    ASSERT_EQ(r.files().size(), 2u);
    // The extension comes from the tool, not from the input's name: a .jpg is written as .jpeg.
    EXPECT_EQ(r.files()[0].filename(), "a-sepia.jpeg");
    EXPECT_EQ(r.files()[1].filename(), "b-sepia.png");
    EXPECT_EQ(qt::open(r.files()[1].string()).bands(), 4);
    // Goes through the declared modes, so a new filter is covered here without being listed.
    for (const ToolMode& mode : filters.modes()) {
        for (const Path& file : {a, b}) {
            VImage out = qt::open(run(filters, file, mode.id).string());
            VImage in = qt::open(file.string());
            EXPECT_EQ(out.width(), in.width()) << mode.id;
            EXPECT_EQ(out.height(), in.height()) << mode.id;
        }
    }
    EXPECT_EQ(failure(filters, a, "glow"), "a.jpg: Unknown mode \u201cglow\u201d.");
}

TEST_F(ImageEffectsTest, ColourBlindnessAchromaIsTheLuminanceFormula) {
    qt::startVips();
    // Four opaque colours side by side.
    const std::vector<std::vector<double>> colours = {
        {200, 30, 90}, {10, 240, 60}, {120, 120, 250}, {255, 200, 0}};
    std::vector<VImage> cells;
    for (const auto& c : colours) cells.push_back(qt::solid(4, 4, c));
    // With no count given, arrayjoin puts all cells in one row, so colour i fills columns 4i to 4i
    // + 3 and is sampled at 4i + 2, away from its neighbours.
    const Path file = fixture("c.png", VImage::arrayjoin(cells));
    VImage out = qt::open(run(ImageFilters(), file, "cb", {{"cbType", "achroma"}}).string());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        // The weights apply to linear light, not to the bytes. For 10, 240, 60 the sum is about
        // 0.627, a byte of about 207; weighting the bytes themselves would give 178 and fail.
        const double expected =
            toByte(0.2126 * toLinear(c[0]) + 0.7152 * toLinear(c[1]) + 0.0722 * toLinear(c[2]));
        std::vector<double> px = out.getpoint(static_cast<int>(i) * 4 + 2, 2);
        for (int band = 0; band < 3; ++band) EXPECT_NEAR(px[band], expected, 1.5) << i;
    }
}

TEST_F(ImageEffectsTest, EmbossIsTheKernelOverTheEdgeExtendedGrey) {
    const std::vector<std::vector<double>> g = {{10, 60, 200}, {90, 128, 30}, {255, 0, 170}};
    const Path file = fixture("g.png", greys(g));
    VImage out = qt::open(run(ImageFilters(), file, "emboss").string());
    // The weights add up to 1, so an even area keeps its grey. At the centre pixel the sum is
    // about 0.879 in linear light, which makes a byte of about 241.
    const double k[3][3] = {{-2, -1, 0}, {-1, 1, 1}, {0, 1, 2}};
    // The grey at (x, y) with the edge pixels repeated outwards.
    auto at = [&](int x, int y) { return toLinear(g[std::clamp(y, 0, 2)][std::clamp(x, 0, 2)]); };
    // One pixel with all its neighbours, one corner and one on the right edge; the last two reach
    // outside the picture and depend on the repeated edge.
    for (auto [x, y] : {std::pair{1, 1}, {0, 0}, {2, 1}}) {
        double sum = 0;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum += k[j + 1][i + 1] * at(x + i, y + j);
        EXPECT_NEAR(out.getpoint(x, y)[0], toByte(sum), 1.5) << x << "," << y;
    }
}

TEST_F(ImageEffectsTest, PosterizeLevelsFollowTheAmount) {
    qt::startVips();
    const Path ramp = fixture(
        "ramp.png",
        VImage::bandjoin({VImage::xyz(256, 1)[0], VImage::xyz(256, 1)[0], VImage::xyz(256, 1)[0]})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
    // The three counts lie on a straight line from 16 levels down to 2, with 9 halfway.
    for (auto [amount, levels] :
         std::vector<std::pair<const char*, std::size_t>>{{"0", 16}, {"100", 2}, {"50", 9}}) {
        VImage out =
            qt::open(run(ImageFilters(), ramp, "posterize", {{"amount", amount}}).string());
        // The ramp holds each grey from 0 to 255 once, so the distinct values left in the output
        // are the levels.
        std::set<int> seen;
        for (int x = 0; x < 256; ++x) seen.insert(static_cast<int>(out.getpoint(x, 0)[0]));
        EXPECT_EQ(seen.size(), levels) << amount;
    }
}

TEST_F(ImageEffectsTest, EveryModeDeclaredWithTheAmountReadsAndChecksIt) {
    // Large enough for the smallest pixel, dot and cell sizes to grow with the amount.
    const Path file = fixture("p.png", photo(240, 180));
    ImageFilters filters;
    for (const ToolMode& mode : filters.modes()) {
        // The declaration decides which half applies. A mode that declares the amount must give
        // different files for 0 and 100, which catches a filter that ignores its own setting.
        if (declared::readIn(filters, "amount", mode.id)) {
            EXPECT_NE(bytes(run(filters, file, mode.id, {{"amount", "0"}})),
                      bytes(run(filters, file, mode.id, {{"amount", "100"}})))
                << mode.id;
            // Infinity and 1e300 parse as numbers but lie out of range, and nan compares false
            // with both bounds, so a check that merely rejects "below 0" or "above 100" would let
            // it through.
            for (const char* value : {"101", "-1", "1e300", "inf", "nan"})
                EXPECT_EQ(failure(filters, file, mode.id, {{"amount", value}}),
                          "p.png: Amount must be a number from 0 to 100.")
                    << mode.id << " " << value;
        } else {
            // Modes that never read it do not care.
            EXPECT_EQ(qt::open(run(filters, file, mode.id, {{"amount", "1e300"}}).string()).width(),
                      240)
                << mode.id;
        }
    }
    // Unknown modes fail first, from the static entry too.
    EXPECT_EQ(qt::errorMessage([&] { ImageFilters::apply("glow", Img::load(file), {}); }),
              "Unknown mode \u201cglow\u201d.");
}

TEST_F(ImageEffectsTest, BlurAndPixelateShowNoFringeAndGrainRepeats) {
    // Averaging a picture of one colour must give that colour back. Mixing in empty pixels from
    // beyond the edge would show as a darker or see-through rim at the corners sampled below.
    const Path flat = fixture("flat.png", qt::solid(40, 30, {200, 120, 40, 255}));
    ImageFilters filters;
    for (const char* mode : {"blur", "pixelate", "crystal"}) {
        VImage out = qt::open(run(filters, flat, mode, {{"amount", "100"}}).string());
        for (auto [x, y] : {std::pair{0, 0}, {39, 29}, {0, 29}, {20, 15}}) {
            std::vector<double> px = out.getpoint(x, y);
            EXPECT_NEAR(px[0], 200, 1) << mode;
            EXPECT_NEAR(px[1], 120, 1) << mode;
            EXPECT_NEAR(px[3], 255, 1) << mode;
        }
    }
    const Path p = fixture("g.png", photo(40, 30));
    // Two runs over the same file must match byte for byte, so the noise can't be seeded afresh
    // each time.
    EXPECT_EQ(bytes(run(filters, p, "grain")), bytes(run(filters, p, "grain")));
}

// The bounding box of pixels that differ from the background colour: left, top, right, bottom.
std::array<int, 4> inkBox(const VImage& image, double background) {
    // Looks at the first band alone, and the threshold of 40 skips the faintest pixels of smoothed
    // letter edges.
    VImage diff = ((image.extract_band(0) - background).abs() > 40).cast(VIPS_FORMAT_UCHAR);
    std::size_t size = 0;
    // The buffer belongs to the caller and has to be released with g_free once the scan is done.
    void* raw = diff.write_to_memory(&size);
    const auto* px = static_cast<const unsigned char*>(raw);
    // Starts inside out so that the first ink pixel sets all four sides. A picture without ink
    // returns this box as it is; right and bottom are the last ink pixels themselves, not one past
    // them.
    std::array<int, 4> box = {image.width(), image.height(), -1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (px[static_cast<std::size_t>(y) * image.width() + x]) {
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
    g_free(raw);
    return box;
}

TEST_F(ImageEffectsTest, WatermarkSizesAndPlacesTheMark) {
    ImageWatermark watermark;
    // Caption bars are 2.6 × the font size: 4 % of the shorter side, at least 10 pixels.
    for (auto [w, h, size, height] : std::vector<std::tuple<int, int, const char*, int>>{
             {1000, 800, "4", 883}, {200, 100, "4", 126}, {300, 300, "30", 534}}) {
        // The rows traced: 4 % of 800 is 32, a bar of 83 and a height of 883. 4 % of 100 is 4,
        // raised to 10, a bar of 26. 30 % of 300 is 90, a bar of 234.
        const Path file = fixture("c.png", qt::solid(w, h, {0, 0, 0}));
        VImage out = qt::open(run(watermark, file, "caption", {{"size", size}}).string());
        EXPECT_EQ(out.width(), w);
        EXPECT_EQ(out.height(), height) << w << "x" << h;
        // The photo on top, the white bar with near-black text below it.
        EXPECT_EQ(out.getpoint(1, 1)[0], 0);
        EXPECT_EQ(out.getpoint(1, height - 1)[0], 255);
        // Each round uses the same file name, so the result is cleared away to keep the name free
        // for the next.
        std::filesystem::remove_all(out_.path() / "c-watermarked.png");
    }
    // A white mark at the lower right of a black photo, 0.8 × the font size from both edges
    // (font size 32 here, margin 25.6): its ink ends inside the margin, close to it.
    const Path dark = fixture("dark.png", qt::solid(1000, 800, {0, 0, 0}));
    const std::array<int, 4> box = inkBox(
        qt::open(run(watermark, dark, "corner", {{"text", "Mark"}, {"opacity", "100"}}).string()),
        0);
    // The slack is larger down than across, as a line of text has room above and below its letters
    // and "Mark" has nothing that hangs below the baseline.
    EXPECT_LE(box[2], 1000 - 25);
    EXPECT_GE(box[2], 1000 - 25 - 10);
    EXPECT_LE(box[3], 800 - 25);
    EXPECT_GE(box[3], 800 - 25 - 15);
    // Four letters are expected to take no more than four font sizes, 128 pixels, so the ink
    // starts at 847 or later.
    EXPECT_GE(box[0], 1000 - 25 - 4 * 32);
    // Top left for "tl".
    const std::array<int, 4> tl =
        inkBox(qt::open(run(watermark, dark, "corner",
                            {{"text", "Mark"}, {"opacity", "100"}, {"corner", "tl"}})
                            .string()),
               0);
    EXPECT_GE(tl[0], 25);
    EXPECT_LE(tl[0], 25 + 6);
    EXPECT_GE(tl[1], 25);
    EXPECT_LE(tl[1], 25 + 16);
}

TEST_F(ImageEffectsTest, WatermarkDrawsNothingWhereThereIsNoText) {
    ImageWatermark watermark;
    const Path file = fixture("w.png", photo(120, 90));
    // The tool has no mark for the mode "zzz" and writes the picture without one. Those bytes are
    // the reference for "nothing drawn" in the comparisons that follow.
    const std::string original = bytes(run(watermark, file, "zzz"));
    EXPECT_EQ(outputs().count("w-watermarked.png"), 1u);
    // An empty tiled text once never ended; empty texts draw nothing in every mode, and so does
    // meme text on an image narrower than its margins.
    for (const char* mode : {"corner", "center", "tiled"})
        EXPECT_EQ(bytes(run(watermark, file, mode, {{"text", ""}})), original) << mode;
    EXPECT_EQ(bytes(run(watermark, file, "meme", {{"top", ""}, {"bottom", ""}})), original);
    const Path narrow = fixture("narrow.png", photo(12, 90));
    const std::string narrowCopy = bytes(run(watermark, narrow, "zzz"));
    EXPECT_EQ(bytes(run(watermark, narrow, "meme", {{"top", "hello"}})), narrowCopy);
    // Meme text is drawn, white inside a black outline, in the top band.
    const Path grey = fixture("grey.png", qt::solid(400, 300, {128, 128, 128}));
    // The grey of 128 lies between both text colours, so a maximum of 255 proves the fill and a
    // minimum of 0 the outline.
    VImage meme =
        qt::open(run(watermark, grey, "meme", {{"top", "hello"}, {"bottom", ""}}).string());
    EXPECT_EQ(meme.extract_area(0, 0, 400, 150).max(), 255);
    EXPECT_EQ(meme.extract_area(0, 0, 400, 150).min(), 0);
    // With the bottom text empty no outline may appear down here, so nothing is darker than the
    // grey.
    EXPECT_EQ(meme.extract_area(0, 200, 400, 100).min(), 128);
    // A size that would make an unbounded caption bar is refused.
    for (const char* size : {"1e300", "inf", "nan", "101"})
        EXPECT_EQ(failure(watermark, file, "caption", {{"size", size}}),
                  "w.png: Size must be a number up to 100.")
            << size;
}

TEST_F(ImageEffectsTest, MemeTextIsNeverWiderThanTheRoomBetweenItsMargins) {
    ImageWatermark watermark;
    // 400 × 300 at size 10: a base font size of 30, margins of 24, 352 pixels between them.
    const Path grey = fixture("wide.png", qt::solid(400, 300, {128, 128, 128}));
    // A long line, pairs of letters that lean over each other, and a mix of scripts that may need
    // more than one font: their measured and drawn widths are the likeliest to differ.
    for (const char* text : {"A line far too long for one picture to hold", "Wafflestaff AVA WAV",
                             "Zoë Ω 李小龙 meets everyone at the door"}) {
        VImage meme = qt::open(
            run(watermark, grey, "meme", {{"top", text}, {"bottom", ""}, {"size", "10"}}).string());
        // The white fill of the letters, columns of the top band that hold any.
        VImage band = meme.extract_area(0, 0, 400, 150).extract_band(0) > 200;
        VImage rows;
        // project adds up each column and each row. A column sum above zero means that column
        // holds white; the row sums are a required output that goes unused.
        VImage columns = band.project(&rows);
        // If no white were found these values would pass both margin checks, but the width check
        // at the end would then see -400 and fail.
        int lo = 400, hi = -1;
        for (int x = 0; x < 400; ++x)
            if (columns(x, 0)[0] > 0) lo = std::min(lo, x), hi = std::max(hi, x);
        EXPECT_GE(lo, 24 - 1) << text;
        EXPECT_LE(hi + 1, 400 - 24 + 1) << text;
        // Shrunk to fit, not far below it.
        EXPECT_GE(hi + 1 - lo, 352 * 0.95) << text;
    }
}

TEST_F(ImageEffectsTest, SplitCutsAGridOfTilesInReadingOrder) {
    ImageSplit split;
    const Path big = fixture("big.png", qt::coordinates(1000, 1000));
    const Path folder = run(split, big, "grid", {{"rows", "3"}, {"cols", "3"}});
    EXPECT_EQ(folder.filename(), "big-tiles");
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        VImage tile = qt::open(e.path().string());
        EXPECT_GE(tile.width(), 333);
        EXPECT_LE(tile.width(), 334);
        EXPECT_GE(tile.height(), 333);
        EXPECT_LE(tile.height(), 334);
        ++n;
    }
    EXPECT_EQ(n, 9u);
    // tile-2 is the top row's second tile, tile-4 the second row's first.
    EXPECT_EQ(qt::pixel((folder / "tile-2.png").string(), 0, 0)[0], 333 % 256);
    // The picture's first band holds x and its second y, both modulo 256. The second row of tiles
    // starts at y = 333, so its first pixel reads 77.
    EXPECT_EQ(qt::pixel((folder / "tile-4.png").string(), 0, 0)[1], 333 % 256);
    // Sizes that do not divide: the tiles put back together are the picture, every pixel once,
    // the last column and row included.
    for (auto [w, h, rows, cols] : {std::array{451, 7, 1, 3}, {10, 301, 4, 1}, {23, 17, 3, 5}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const VImage whole = qt::coordinates(w, h);
        const Path file = fixture("odd.png", whole);
        const Path tiles = run(split, file, "grid",
                               {{"rows", std::to_string(rows)}, {"cols", std::to_string(cols)}});
        std::vector<VImage> rowImages;
        // Tiles are numbered from 1 along each row: with 5 columns, row 1 and column 2 counted
        // from 0 give tile-8.
        for (int r = 0; r < rows; ++r) {
            std::vector<VImage> row;
            for (int c = 0; c < cols; ++c)
                row.push_back(qt::open(
                    (tiles / ("tile-" + std::to_string(r * cols + c + 1) + ".png")).string()));
            // Joined one by one because the tiles differ by a pixel in size; arrayjoin would set
            // them all in cells as large as the largest.
            VImage joined = row[0];
            for (std::size_t i = 1; i < row.size(); ++i)
                joined = joined.join(row[i], VIPS_DIRECTION_HORIZONTAL);
            rowImages.push_back(joined);
        }
        VImage back = rowImages[0];
        for (std::size_t i = 1; i < rowImages.size(); ++i)
            back = back.join(rowImages[i], VIPS_DIRECTION_VERTICAL);
        ASSERT_EQ(back.width(), w);
        ASSERT_EQ(back.height(), h);
        // The difference of two byte images is signed, so no deviation is lost, and a maximum of 0
        // covers every pixel.
        EXPECT_EQ((back - whole).abs().max(), 0);
        // Keeps the name free for the next size, and the list of the output folder at the end of
        // this test counts on these folders being gone.
        std::filesystem::remove_all(tiles);
    }
    // Again into the same place: a second folder, nothing replaced, no temporary left.
    EXPECT_EQ(run(split, big, "grid", {{"rows", "3"}, {"cols", "3"}}).filename(), "big-tiles 2");
    EXPECT_EQ(outputs(), (std::set<std::string>{"big-tiles", "big-tiles 2"}));
}

TEST_F(ImageEffectsTest, SplitFailuresLeaveNoFolder) {
    ImageSplit split;
    const Path small = fixture("s.png", qt::coordinates(5, 3));
    const Path broken = in_.write("broken.png", "not a png");
    // No rows are given, and the message shows that they then count as 1.
    EXPECT_EQ(failure(split, small, "grid", {{"cols", "10"}}),
              "s.png: A 5 \u00d7 3 image is too small for 1 row and 10 columns.");
    // 21 rows are also too many for a height of 3, so this pins the order: the limit of 20 is
    // checked before the picture's size.
    EXPECT_EQ(failure(split, small, "grid", {{"rows", "21"}}),
              "s.png: An image can be cut into at most 20 rows and 20 columns.");
    // The wording comes from reading the broken file, so all that is checked is that there is an
    // error.
    EXPECT_NE(failure(split, broken, "grid"), "(no error)");
    EXPECT_NE(failure(split, broken, "frames"), "(no error)");
    // Has to stand before the run below, which succeeds and writes a folder.
    EXPECT_TRUE(outputs().empty());
    // Rows below 1 count as 1.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                run(split, small, "grid", {{"rows", "-4"}, {"cols", "5"}})),
                            std::filesystem::directory_iterator()),
              5);
}

TEST_F(ImageEffectsTest, SplitFramesWritesEveryFrame) {
    qt::startVips();
    // Three frames of 10 × 8 stacked, saved as an animated GIF.
    VImage strip = VImage::arrayjoin({qt::solid(10, 8, {255, 0, 0}), qt::solid(10, 8, {0, 255, 0}),
                                      qt::solid(10, 8, {0, 0, 255})},
                                     VImage::option()->set("across", 1));
    // Tells the GIF writer that the strip of 24 rows is three frames of 8; without it the file
    // would hold one tall picture.
    strip.set("page-height", 8);
    const Path gif = in_ / "anim.gif";
    strip.gifsave(gif.c_str());
    const Path folder = run(ImageSplit(), gif, "frames");
    EXPECT_EQ(folder.filename(), "anim-frames");
    // Frame by frame the bright band moves from red to green to blue, so a wrong order fails as
    // well as a wrong count.
    for (auto [name, band] :
         {std::pair{"frame-001.png", 0}, {"frame-002.png", 1}, {"frame-003.png", 2}}) {
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
        EXPECT_GT(qt::pixel((folder / name).string(), 5, 4)[band], 200) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "frame-004.png"));
}

// The entries of an ICO file: each one's stated width and its PNG data.
std::vector<std::pair<int, std::string>> icoEntries(const std::string& file) {
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16;
    };
    std::vector<std::pair<int, std::string>> entries;
    // The 6-byte header holds a zero, the type (1 for icons) and the number of entries. Anything
    // else gives an empty list, which the caller's count check turns into a failure.
    if (file.size() < 6 || u16(0) != 0 || u16(2) != 1) return entries;
    for (int i = 0; i < u16(4); ++i) {
        const std::size_t at = 6 + 16 * i;
        // The width has a single byte, so 256 is stored as 0.
        const int w = static_cast<unsigned char>(file[at]);
        // Within a 16-byte entry the data's length stands at 8 and its offset from the start of
        // the file at 12.
        entries.emplace_back(w == 0 ? 256 : w, file.substr(u32(at + 12), u32(at + 8)));
    }
    return entries;
}

// The entries of an ICNS file: each one's type and its data.
std::vector<std::pair<std::string, std::string>> icnsEntries(const std::string& file) {
    // ICNS stores its numbers with the high byte first, the reverse of ICO.
    auto u32 = [&](std::size_t at) {
        std::size_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(file[at + i]);
        return v;
    };
    std::vector<std::pair<std::string, std::string>> entries;
    if (file.substr(0, 4) != "icns" || u32(4) != file.size()) return entries;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = u32(at + 4);
        // An entry's length includes its own 8-byte header. A smaller one would make the
        // subtraction below wrap, and 0 would keep the loop in place for good; a bad entry
        // discards the whole list, not just the rest.
        if (length < 8 || at + length > file.size()) return {};
        entries.emplace_back(file.substr(at, 4), file.substr(at + 8, length - 8));
        at += length;
    }
    return entries;
}

// Also checks that the icon is square, though it returns the width alone.
int pngWidth(const std::string& png) {
    VImage x = VImage::new_from_buffer(png.data(), png.size(), "");
    EXPECT_EQ(x.width(), x.height());
    return x.width();
}

TEST_F(ImageEffectsTest, FaviconSetHoldsItsFilesAndAnIcoThatReadsBack) {
    const Path logo = fixture("logo.png", photo(100, 100).bandjoin_const({255}));
    const Path folder = run(IconMaker(), logo, "favicon");
    EXPECT_EQ(folder.filename(), "logo-favicons");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"favicon-16x16.png", "favicon-32x32.png", "favicon-48x48.png",
                                     "apple-touch-icon.png", "android-chrome-192x192.png",
                                     "android-chrome-512x512.png", "favicon.ico",
                                     "site.webmanifest", "head-snippet.html"}));
    EXPECT_EQ(qt::open((folder / "android-chrome-512x512.png").string()).width(), 512);
    auto ico = icoEntries(bytes(folder / "favicon.ico"));
    // Ends the test before the loop reads entries that aren't there.
    ASSERT_EQ(ico.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const int size = std::vector<int>{16, 32, 48}[i];
        EXPECT_EQ(ico[i].first, size);
        // The width stated in the directory and the width of the PNG itself are separate facts and
        // have to agree.
        EXPECT_EQ(pngWidth(ico[i].second), size);
    }
    EXPECT_EQ(
        bytes(folder / "site.webmanifest"),
        R"({"name":"","short_name":"","icons":[{"src":"/android-chrome-192x192.png","sizes":"192x192","type":"image/png"},{"src":"/android-chrome-512x512.png","sizes":"512x512","type":"image/png"}],"theme_color":"#ffffff","background_color":"#ffffff","display":"standalone"})");
    // Length and first line together pin the snippet without spelling it all out; a deliberate
    // change to its text means a new count here.
    EXPECT_EQ(bytes(folder / "head-snippet.html").size(), 305u);
    EXPECT_EQ(bytes(folder / "head-snippet.html").substr(0, 50),
              "<link rel=\"icon\" href=\"/favicon.ico\" sizes=\"any\">\n");
    EXPECT_EQ(outputs(), (std::set<std::string>{"logo-favicons"}));
}

TEST_F(ImageEffectsTest, IcnsHoldsSevenPngSizes) {
    // Deliberately not square: pngWidth checks that each icon made from it is.
    const Path logo = fixture("logo.png", photo(100, 60));
    const Path icns = run(IconMaker(), logo, "icns");
    EXPECT_EQ(icns.filename(), "logo-icon.icns");
    auto entries = icnsEntries(bytes(icns));
    const std::vector<std::pair<std::string, int>> expected = {
        {"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128},
        {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].first, expected[i].first);
        EXPECT_EQ(pngWidth(entries[i].second), expected[i].second);
    }
    // Writers refuse what the formats cannot hold.
    EXPECT_TRUE(Img::icnsData({Img::load(logo)}).empty());
    // 300 × 2 pixels of 4 bytes make the 2400 given. The data is valid, but a width above 256
    // doesn't fit an ICO entry.
    EXPECT_TRUE(Img::icoData({Img::fromRgba(300, 2, std::vector<std::uint8_t>(2400, 9))}).empty());
}

TEST_F(ImageEffectsTest, AppIconSetListsItsIconsWithSortedKeys) {
    const Path logo = fixture("logo.png", photo(64, 64));
    const Path folder = run(IconMaker(), logo, "appiconset");
    EXPECT_EQ(folder.filename(), "logo-AppIcon.appiconset");
    // The @2x name stands for twice the stated size, so 512 means 1024 pixels here.
    EXPECT_EQ(qt::open((folder / "icon_512x512@2x.png").string()).width(), 1024);
    EXPECT_EQ(qt::open((folder / "icon_16x16.png").string()).width(), 16);
    const std::string text = bytes(folder / "Contents.json");
    std::optional<Json> json = Json::parse(text);
    ASSERT_TRUE(json);
    // Reads the first member by position, which relies on "images" coming before the other
    // top-level keys in sorted order.
    const Json::Array& images = *json->object()->at(0).second.array();
    ASSERT_EQ(images.size(), 11u);
    std::size_t pngs = 0;
    // The comparison counts as 1 or 0, so this adds up the PNG files, one for each listed image.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 11u);
    EXPECT_LT(text.find("\"filename\""), text.find("\"idiom\""));
    EXPECT_NE(text.find("\"author\" : \"quorvant\""), std::string::npos);
    EXPECT_NE(text.find("\"platform\" : \"ios\""), std::string::npos);
}

TEST_F(ImageEffectsTest, IconsCutTheCentredSquareAndKeepTransparency) {
    qt::startVips();
    // Red on the left of the centre square, blue on its right: the icon shows only green.
    auto bands = [](int w, int h, int redUntil, int blueFrom) {
        VImage x = VImage::xyz(w, h)[0];
        VImage r = (x < redUntil).ifthenelse(255.0, 0.0);
        VImage b = (x >= blueFrom).ifthenelse(255.0, 0.0);
        VImage g = (r + b == 0).ifthenelse(255.0, 0.0);
        return VImage::bandjoin({r, g, b})
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    };
    IconMaker icons;
    // The centred square of 1200 × 800 covers columns 200 to 999, exactly the green part; a
    // shifted or stretched cut brings red or blue into the outer icon pixels.
    const Path wide = fixture("wide.png", bands(1200, 800, 200, 1000));
    VImage icon = qt::open((run(icons, wide, "favicon") / "favicon-48x48.png").string());
    for (int x : {0, 47}) {
        EXPECT_LT(icon.getpoint(x, 24)[0], 10);
        EXPECT_LT(icon.getpoint(x, 24)[2], 10);
    }
    // 801 × 800: the square starts at the left edge (half a pixel rounds down).
    const Path odd = fixture("odd.png", bands(801, 800, 40, 800));
    VImage oddIcon = qt::open((run(icons, odd, "favicon") / "favicon-16x16.png").string());
    // One icon pixel covers 50 columns here. The first takes in the 40 red ones, while the blue
    // column 800 lies just outside the square.
    EXPECT_GT(oddIcon.getpoint(0, 8)[0], 100);
    EXPECT_LT(oddIcon.getpoint(15, 8)[2], 10);
    // A transparent picture stays transparent.
    const Path clear = fixture("clear.png", qt::solid(30, 30, {255, 0, 0, 0}));
    EXPECT_EQ(qt::pixel((run(icons, clear, "favicon") / "favicon-32x32.png").string(), 5, 5)[3], 0);
    EXPECT_EQ(failure(icons, clear, "ico"), "clear.png: Unknown mode \u201cico\u201d.");
}

TEST_F(ImageEffectsTest, IconFailuresLeaveNothing) {
    // Written as raw bytes, since fixture() saves real pictures: the name says PNG, the content
    // doesn't.
    const Path broken = in_.write("broken.png", "not a png");
    IconMaker icons;
    // Covers both kinds of result, the folders of favicon and appiconset and the single file of
    // icns.
    for (const char* mode : {"favicon", "icns", "appiconset"})
        EXPECT_NE(failure(icons, broken, mode), "(no error)") << mode;
    EXPECT_TRUE(outputs().empty());
}

}  // namespace
