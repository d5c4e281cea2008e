// The convert, resize, compress and transform tools run through the loaded image module.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/img/Img.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::ScratchDir;

using qt::bytes;

namespace {

// Makes small pictures with known colours, runs the image tools on them and reads each result back
// to check its name, size, pixels or metadata. Inputs come from the fixture's helpers, and results
// land in the shared output folder out_. That folder keeps what earlier runs in the same test
// wrote, so the order of runs decides which names get a number. Most tests list their cases in a
// table that refers to tools declared just before it, and those tools must outlive the table.
class ImageToolsTest : public qt::ImageFileToolTest {
  protected:
    // Counts the entries directly in the output folder that are not directories, so a stray
    // temporary file raises the count just as a finished output does. A leftover subfolder is not
    // counted.
    std::size_t outputs() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(out_.path()))
            n += !e.is_directory();
        return n;
    }
};

TEST_F(ImageToolsTest, ConvertNamesOutputsAndNeverOverwrites) {
    const Path a = fixture("a.jpg", qt::solid(40, 30, {200, 100, 50}));
    ImageConvert convert;
    EXPECT_EQ(run(convert, a, "webp", {{"quality", "80"}}).filename(), "a-converted.webp");
    // The same name is asked for again while the first file is still there, so this run must take
    // the number 2. The PNG below needs no number, because its suffix already makes the name free.
    EXPECT_EQ(run(convert, a, "webp").filename(), "a-converted 2.webp");
    EXPECT_EQ(run(convert, a, "png").filename(), "a-converted.png");
    EXPECT_EQ(qt::open((out_ / "a-converted.webp").string()).width(), 40);
    // Only finished files: no temporary names are left.
    EXPECT_EQ(outputs(), 3u);
    EXPECT_EQ(failure(convert, a, "../evil"), "a.jpg: Unknown mode \u201c../evil\u201d.");
}

TEST_F(ImageToolsTest, TransparencyTurnsWhiteOnlyWhereTheFormatHasNone) {
    // Transparent red: where alpha survives, alpha is 0; flattened, the pixel is white.
    const Path clear = fixture("clear.png", qt::solid(8, 8, {255, 0, 0, 0}));
    ImageConvert convert;
    for (const char* mode : {"jpg", "bmp"}) {
        std::vector<double> px = qt::pixel(run(convert, clear, mode).string(), 4, 4);
        EXPECT_GE(px.at(0), 250) << mode;
        // Red is 255 in both white and the hidden red, so green and blue are what tell a flattened
        // pixel from one that merely lost its alpha. The margin of 5 leaves room for JPEG loss.
        EXPECT_GE(px.at(1), 250) << mode;
        EXPECT_GE(px.at(2), 250) << mode;
    }
    for (const char* mode : {"png", "tiff", "webp", "heic"}) {
        std::vector<double> px = qt::pixel(run(convert, clear, mode).string(), 4, 4);
        // Stops the test if the alpha band is missing, since px[3] below would then read past the
        // end of the vector.
        ASSERT_EQ(px.size(), 4u) << mode;
        EXPECT_LE(px[3], 5) << mode;
    }
}

TEST_F(ImageToolsTest, QualityWithACommaAndMetadataKeptOrNot) {
    vips::VImage sideways = qt::coordinates(40, 20);
    // Orientation 6 means the stored 40 × 20 pixels are to be shown turned a quarter right, so the
    // upright picture is 20 × 40. The sizes expected below are all taken from that upright form.
    sideways.set(VIPS_META_ORIENTATION, 6);
    const Path photo = fixture("photo.jpg", sideways);
    ImageConvert convert;
    // The comma is dropped and not read as a decimal point, so "1,5" means 15. Metadata is left
    // out of these three runs so that only the quality can make their bytes differ.
    const Path comma = run(convert, photo, "jpg", {{"quality", "1,5"}, {"keepMeta", "0"}});
    const Path fifteen = run(convert, photo, "jpg", {{"quality", "15"}, {"keepMeta", "0"}});
    const Path two = run(convert, photo, "jpg", {{"quality", "1.5"}, {"keepMeta", "0"}});
    EXPECT_EQ(bytes(comma), bytes(fifteen));
    // Guards the comparison above: if the quality were ignored, all three files would be equal and
    // the first check would prove nothing.
    EXPECT_NE(bytes(comma), bytes(two));

    vips::VImage kept = qt::open(run(convert, photo, "jpg", {{"keepMeta", "on"}}).string());
    EXPECT_EQ(kept.width(), 20);  // written upright…
    EXPECT_NE(kept.get_typeof("exif-data"), 0u);
    EXPECT_EQ(kept.get_int(VIPS_META_ORIENTATION), 1);  // …so viewers do not turn it again
    vips::VImage dropped = qt::open(comma.string());
    EXPECT_EQ(dropped.get_typeof("exif-data"), 0u);
    // Without metadata there is no orientation tag to lean on, so the turn must already be in the
    // pixels.
    EXPECT_EQ(dropped.width(), 20);

    ImageCompress compress;
    // The limit applies to the longer side of the upright picture: 40 becomes 10, a quarter, and
    // 20 becomes 5.
    const Path small = run(compress, photo, "jpg", {{"max", "10"}});
    EXPECT_EQ(small.filename(), "photo-compressed.jpg");
    vips::VImage c = qt::open(small.string());
    EXPECT_EQ(c.width(), 5);
    EXPECT_EQ(c.height(), 10);
    EXPECT_EQ(c.get_typeof("exif-data"), 0u);
    // A limit of 0 means no limit, so the upright height of 40 stays.
    EXPECT_EQ(qt::open(run(compress, photo, "webp", {{"max", "0"}}).string()).height(), 40);
}

// A camera, an author, a place and an XMP creator, written with exiv2 into a picture libvips
// made.
void tagPhoto(const Path& file) {
    auto image = Exiv2::ImageFactory::open(file.string());
    // Writing replaces the file's metadata with what is held in memory, so what is already there
    // has to be read first or it would be lost.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Phone Maker";
    exif["Exif.Image.Artist"] = "Ann Author";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue lat;
    // Three fractions for degrees, minutes and seconds: 48° 51′ 0″. The add call below stores its
    // own copy, so the local value may go out of scope.
    lat.read("48/1 51/1 0/1");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &lat);
    image->xmpData()["Xmp.dc.creator"] = "Ann Author";
    // The tags set above exist only in memory until this call puts them into the file.
    image->writeMetadata();
}

// What of those a file still holds, as exiv2 reads it.
std::vector<std::string> leftovers(const Path& file) {
    Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
    // HEIC files are in the BMFF container, which exiv2 opens only after this switch where the
    // build offers it. It must come before the open call.
    Exiv2::enableBMFF(true);
#endif
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    std::vector<std::string> left;
    // Only the GPS group, the make and the artist count here, so a file whose Exif block holds
    // just an orientation still yields an empty list. For XMP the loop below is stricter: any key
    // at all is reported.
    for (const auto& md : image->exifData())
        if (md.groupName() == "GPSInfo" || md.key() == "Exif.Image.Make" ||
            md.key() == "Exif.Image.Artist")
            left.push_back(md.key());
    for (const auto& md : image->xmpData()) left.push_back(md.key());
    return left;
}

TEST_F(ImageToolsTest, MetadataIsLeftOutOfEveryFormatUnlessKept) {
    const Path photo = fixture("photo.jpg", qt::coordinates(40, 30));
    tagPhoto(photo);
    const Path webp = fixture("shot.webp", qt::coordinates(40, 30));
    tagPhoto(webp);
    // Proves that the tags really reached both inputs. Without this, the empty lists expected
    // further down could pass on pictures that never had metadata.
    ASSERT_FALSE(leftovers(photo).empty());
    ASSERT_FALSE(leftovers(webp).empty());
    ImageConvert convert;
    ImageCompress compress;
    ImageResize resize;
    ImageTransform transform;
    ImageFilters filter;
    struct Case {
        const Tool& tool;
        Path file;
        std::string mode;
        Params params;
    };
    // Convert is told to drop metadata in each format, while the other tools get no such option
    // and must drop it by default. The WebP input takes a different reading path from the JPEG.
    const std::vector<Case> cases = {
        {convert, photo, "jpg", {{"keepMeta", "0"}}},
        {convert, photo, "png", {{"keepMeta", "0"}}},
        {convert, photo, "webp", {{"keepMeta", "0"}}},
        {convert, photo, "tiff", {{"keepMeta", "0"}}},
        {convert, photo, "heic", {{"keepMeta", "0"}}},
        {convert, webp, "webp", {{"keepMeta", "0"}}},
        {compress, photo, "webp", {}},
        {compress, webp, "jpg", {}},
        {resize, webp, "fit", {{"max", "20"}}},
        {transform, webp, "rotate", {{"deg", "90"}}},
        {transform, webp, "flipH", {}},
        {filter, webp, "mono", {}},
    };
    for (const auto& c : cases) {
        const Path out = run(c.tool, c.file, c.mode, c.params);
        // Compared with an empty list instead of asking for emptiness, so a failure prints the
        // keys that survived.
        EXPECT_EQ(leftovers(out), std::vector<std::string>{}) << out.filename();
    }
    // Kept when asked for, the pixels upright.
    for (const char* mode : {"jpg", "webp"}) {
        // The opposite check: a tool that dropped metadata whatever the option said would pass the
        // loop above but fail here.
        const Path kept = run(convert, photo, mode, {{"keepMeta", "1"}});
        const std::vector<std::string> left = leftovers(kept);
        EXPECT_NE(std::find(left.begin(), left.end(), "Exif.Image.Artist"), left.end()) << mode;
        EXPECT_NE(std::find(left.begin(), left.end(), "Exif.GPSInfo.GPSLatitude"), left.end())
            << mode;
    }
}

// Three frames of 30 × 20 (red, green, blue) shown 100, 200 and 300 ms, looping for ever.
vips::VImage animation() {
    // libvips holds an animation as one tall strip, here 30 × 60 with the frames from top to
    // bottom. The final copy gives an image whose header can be changed without touching the
    // joined one.
    vips::VImage strip = qt::solid(30, 20, {255, 0, 0})
                             .join(qt::solid(30, 20, {0, 255, 0}), VIPS_DIRECTION_VERTICAL)
                             .join(qt::solid(30, 20, {0, 0, 255}), VIPS_DIRECTION_VERTICAL)
                             .copy();
    // This is what makes the strip an animation: 60 rows at 20 a page are three frames. Without
    // it, the strip would be saved as one tall still picture.
    strip.set(VIPS_META_PAGE_HEIGHT, 20);
    strip.set("loop", 0);
    strip.set("delay", std::vector<int>{100, 200, 300});
    return strip;
}

TEST_F(ImageToolsTest, AnimationsKeepEveryFrameAndItsDelay) {
    const Path gif = fixture("anim.gif", animation());
    ImageConvert convert;
    ImageCompress compress;
    ImageResize resize;
    struct Case {
        const Tool& tool;
        std::string mode;
        Params params;
        std::string name;
        int width, height;
    };
    // Sizes are per frame, not per strip. With a limit of 15, a 30 × 20 frame becomes 15 × 10;
    // measured on the whole 30 × 60 strip, the height would be cut to 15 instead and the frames
    // spoilt.
    const std::vector<Case> cases = {
        {convert, "gif", {}, "anim-converted.gif", 30, 20},
        {convert, "webp", {}, "anim-converted.webp", 30, 20},
        {resize, "fit", {{"max", "15"}}, "anim-15x10.gif", 15, 10},
        {resize, "exact", {{"w", "10"}, {"h", "10"}, {"fill", "pad"}}, "anim-10x10.gif", 10, 10},
        {compress, "webp", {{"max", "15"}}, "anim-compressed.webp", 15, 10},
    };
    for (const auto& c : cases) {
        const Path out = run(c.tool, gif, c.mode, c.params);
        EXPECT_EQ(out.filename(), c.name);
        // By default libvips loads only the first frame; n = -1 asks for all of them as one strip.
        const vips::VImage all =
            vips::VImage::new_from_file(out.string().c_str(), vips::VImage::option()->set("n", -1));
        ASSERT_NE(all.get_typeof(VIPS_META_PAGE_HEIGHT), 0u) << c.name;
        const int pageHeight = all.get_int(VIPS_META_PAGE_HEIGHT);
        EXPECT_EQ(all.width(), c.width) << c.name;
        EXPECT_EQ(pageHeight, c.height) << c.name;
        EXPECT_EQ(all.height() / pageHeight, 3) << c.name;
        EXPECT_EQ(all.get_array_int("delay"), (std::vector<int>{100, 200, 300})) << c.name;
        // The frames in their order: the last one blue.
        const std::vector<double> last = all.getpoint(c.width / 2, 2 * pageHeight + c.height / 2);
        EXPECT_GE(last.at(2), 200) << c.name;
        EXPECT_LE(last.at(0), 50) << c.name;
    }
    // A format without frames takes the first.
    const Path still = run(convert, gif, "png");
    // A height of 60 here would mean that the strip itself had been saved as the picture.
    EXPECT_EQ(qt::open(still.string()).height(), 20);
    EXPECT_GE(qt::pixel(still.string(), 15, 10).at(0), 200);
}

TEST_F(ImageToolsTest, SizesOfResizeAndTransform) {
    const Path odd = fixture("odd.png", qt::solid(101, 51, {10, 20, 30}));
    const Path tiny = fixture("tiny.png", qt::solid(30, 30, {10, 20, 30}));
    const Path photo = fixture("photo.jpg", qt::solid(400, 300, {10, 20, 30}));
    // Each column has its own value next to its neighbours, so the square case can show which
    // column was cut. A solid colour could not.
    const Path wide = fixture("wide.png", qt::coordinates(301, 300));
    ImageResize resize;
    ImageTransform transform;
    struct Case {
        const Tool& tool;
        Path file;
        std::string mode;
        Params params;
        std::string name;
        int width, height;
    };
    // Halves round up: 50 % of 101 × 51 is 50.5 × 25.5, giving 51 × 26. No side falls below 1, fit
    // does not enlarge, and an unknown resize mode acts as exact. Cutting 49 % from each side of
    // 400 leaves 400 − 196 − 196 = 8, while the defaults for top and bottom take 60 rows. An angle
    // of 45° keeps the canvas size. The numbered rotate names rely on the cases running in this
    // order. Circle and rounded switch to PNG because JPEG has no alpha.
    const std::vector<Case> cases = {
        {resize, odd, "percent", {{"pct", "50"}}, "odd-51x26.png", 51, 26},
        {resize, tiny, "percent", {{"pct", "1"}}, "tiny-1x1.png", 1, 1},
        {resize, photo, "fit", {{"max", "80"}}, "photo-80x60.jpeg", 80, 60},
        {resize, tiny, "fit", {{"max", "1600"}}, "tiny-30x30.png", 30, 30},
        {resize, photo, "exact", {{"w", "120"}, {"h", "63"}}, "photo-120x63.jpeg", 120, 63},
        {resize, photo, "misspelt", {{"w", "50"}, {"h", "50"}}, "photo-50x50.jpeg", 50, 50},
        {transform, wide, "square", {}, "wide-square.png", 300, 300},
        {transform, photo, "circle", {}, "photo-circle.png", 300, 300},
        {transform, photo, "crop", {{"left", "49"}, {"right", "49"}}, "photo-crop.jpeg", 8, 240},
        {transform, photo, "rotate", {{"deg", "90"}}, "photo-rotate.jpeg", 300, 400},
        {transform, photo, "rotate", {{"deg", "270"}}, "photo-rotate 2.jpeg", 300, 400},
        {transform, photo, "rotate", {{"deg", "45"}}, "photo-rotate 3.jpeg", 400, 300},
        {transform, photo, "border", {{"width", "24"}}, "photo-border.jpeg", 448, 348},
        {transform, photo, "rounded", {{"radius", "80"}}, "photo-rounded.png", 400, 300},
    };
    for (const auto& c : cases) {
        const Path out = run(c.tool, c.file, c.mode, c.params);
        EXPECT_EQ(out.filename(), c.name) << c.mode;
        vips::VImage made = qt::open(out.string());
        EXPECT_EQ(made.width(), c.width) << c.name;
        EXPECT_EQ(made.height(), c.height) << c.name;
    }
    // The square of 301 × 300 cuts its one extra column from the right.
    EXPECT_EQ(qt::pixel((out_ / "wide-square.png").string(), 0, 0).at(0), 0);
    // Column 299 of the source wraps to 43. Had the left column been cut instead, this pixel would
    // come from column 300 and read 44.
    EXPECT_EQ(qt::pixel((out_ / "wide-square.png").string(), 299, 0).at(0), 299 % 256);
    // The circle is transparent in its corners, opaque in the middle; so are rounded corners
    // whose radius was kept to 50 %.
    EXPECT_EQ(qt::pixel((out_ / "photo-circle.png").string(), 0, 0).at(3), 0);
    EXPECT_EQ(qt::pixel((out_ / "photo-circle.png").string(), 150, 150).at(3), 255);
    EXPECT_EQ(qt::pixel((out_ / "photo-rounded.png").string(), 2, 2).at(3), 0);
    EXPECT_EQ(qt::pixel((out_ / "photo-rounded.png").string(), 200, 150).at(3), 255);
    // 45° leaves corners transparent, white once written as JPEG.
    EXPECT_GE(qt::pixel((out_ / "photo-rotate 3.jpeg").string(), 1, 1).at(0), 250);
}

// Enlarged, every pixel stays where it stands: a small picture keeps its colours, and its last
// row and column are not counted twice.
TEST_F(ImageToolsTest, EnlargingKeepsEachPixelWhereItStands) {
    // White, red, red over three blues, as a 3 × 2 picture.
    const std::vector<std::uint8_t> px = {255, 255, 255, 255, 0, 0,   255, 0, 0,
                                          0,   0,   255, 0,   0, 255, 0,   0, 255};
    // libvips does not copy this buffer and reads it only when pixels are needed, so px must
    // outlive small and the images made from it.
    const vips::VImage small = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(px.data()),
                                                             px.size(), 3, 2, 3, VIPS_FORMAT_UCHAR);
    ImageResize resize;
    struct Case {
        const char* name;
        std::string mode;
        Params params;
    };
    // 400 % of 3 × 2 is 12 × 8, the same size the exact case asks for by numbers, so both ways of
    // enlarging are held to the same result. 300 % adds an odd factor, and the TIFF another file
    // format.
    const std::vector<Case> cases = {
        {"small.png", "percent", {{"pct", "400"}}},
        {"small.png", "percent", {{"pct", "300"}}},
        {"small.png", "exact", {{"w", "12"}, {"h", "8"}, {"fill", "stretch"}}},
        {"small.tif", "percent", {{"pct", "200"}}},
    };
    for (const auto& c : cases) {
        // Raw memory says nothing of its colour space, so the copy marks it as sRGB before it is
        // saved. Only the header changes.
        const Path in = fixture(c.name, small.copy(vips::VImage::option()->set(
                                            "interpretation", VIPS_INTERPRETATION_sRGB)));
        const vips::VImage made = qt::open(run(resize, in, c.mode, c.params).string());
        // The averages of the six source pixels: red is full in three (127.5), green in one (42.5)
        // and blue in four (170). Counting the last row twice would add blue pixels and push these
        // off by more than the tolerance of 4.
        const double means[3] = {127.5, 42.5, 170};
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(made.extract_band(b).avg(), means[b], 4) << c.mode << " " << b;
        // The bottom right corner is blue, the top left white.
        const std::vector<double> corner = made.getpoint(made.width() - 1, made.height() - 1);
        EXPECT_LE(corner.at(0), 8) << c.mode;
        EXPECT_GE(corner.at(2), 247) << c.mode;
        EXPECT_GE(made.getpoint(0, 0).at(1), 247) << c.mode;
    }
}

TEST_F(ImageToolsTest, RoundingASmallPictureLeavesItsMiddleOpaque) {
    // A radius of 8 % of a 4-pixel side is a third of a pixel: the corners barely change, and
    // nothing inside them may turn see-through.
    ImageTransform transform;
    // The radii come to 8 % of 4 = 0.32 pixels, none at all, and 3 % of 8 = 0.24 pixels. The width
    // also goes into the file name, which keeps the three inputs apart.
    for (const auto& [w, h, radius] : {std::tuple{6, 4, "8"}, {3, 2, "0"}, {12, 8, "3"}}) {
        const Path in =
            fixture("small" + std::to_string(w) + ".png", qt::solid(w, h, {0, 90, 200}));
        const vips::VImage made =
            qt::open(run(transform, in, "rounded", {{"radius", radius}}).string());
        // The input has no alpha, so a fourth band must be added even when the radius is 0. The
        // reads of band 3 below depend on it.
        ASSERT_EQ(made.bands(), 4);
        EXPECT_EQ(made.getpoint(w / 2, h / 2).at(3), 255) << w << "x" << h;
        // The middle of the top edge lies on the border but away from both corners, so a mask that
        // fades along whole edges would show here.
        EXPECT_EQ(made.getpoint(w / 2, 0).at(3), 255) << w << "x" << h;
    }
}

TEST_F(ImageToolsTest, PadLeavesWhiteBandsInJpegAndRotateTurnsClockwise) {
    const Path square = fixture("sq.jpg", qt::solid(100, 100, {0, 0, 0}));
    ImageResize resize;
    // The square shrinks to 63 × 63 to fit the height, which leaves 120 − 63 = 57 columns, about
    // 28 on each side. Columns 2 and 117 therefore lie in the bands and 60 in the picture.
    const Path padded = run(resize, square, "exact", {{"w", "120"}, {"h", "63"}, {"fill", "pad"}});
    EXPECT_GE(qt::pixel(padded.string(), 2, 30).at(0), 250);    // band on the left
    EXPECT_LE(qt::pixel(padded.string(), 60, 30).at(0), 10);    // picture in the middle
    EXPECT_GE(qt::pixel(padded.string(), 117, 30).at(0), 250);  // band on the right

    // Top row red, the rest blue: turned right, the red row becomes the right-hand column.
    const Path marked =
        fixture("marked.png", qt::solid(40, 1, {255, 0, 0})
                                  .join(qt::solid(40, 29, {0, 0, 255}), VIPS_DIRECTION_VERTICAL));
    ImageTransform transform;
    // The 40 × 30 picture becomes 30 × 40, with its top row at x = 29. Turned the other way, the
    // red would be at x = 0, which the last check rules out.
    const Path turned = run(transform, marked, "rotate", {{"deg", "90"}});
    EXPECT_EQ(qt::pixel(turned.string(), 29, 20).at(0), 255);
    EXPECT_EQ(qt::pixel(turned.string(), 0, 20).at(0), 0);
}

TEST_F(ImageToolsTest, TrimRect) {
    // White 20 × 10 with a black 4 × 5 box at (5, 2).
    vips::VImage logo =
        qt::solid(20, 10, {255, 255, 255, 255}).insert(qt::solid(4, 5, {0, 0, 0, 255}), 5, 2);
    const Path file = fixture("logo.png", logo);
    const Path white = fixture("white.png", qt::solid(20, 10, {255, 255, 255, 255}));
    struct Case {
        Path file;
        std::int64_t tolerance;
        ImageTransform::Rect rect;
    };
    // A pixel counts as content when it differs from the background by more than the tolerance. No
    // difference exceeds 255, so nothing counts there, nor on plain white at 0; both give the
    // single last pixel, (19, 9). At -1 even a difference of 0 counts, and the whole picture
    // stays.
    const std::vector<Case> cases = {
        {file, 12, {5, 2, 4, 5}},
        {file, 255, {19, 9, 1, 1}},
        {white, 0, {19, 9, 1, 1}},
        {white, -1, {0, 0, 20, 10}},
    };
    for (const auto& c : cases) {
        auto r = ImageTransform::trimRect(Img::load(c.file), c.tolerance);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.rect) << c.file.filename() << " " << c.tolerance;
    }
    ImageTransform transform;
    // No tolerance is given, so this also checks that the default one finds the same 4 × 5 box.
    vips::VImage trimmed = qt::open(run(transform, file, "trim").string());
    EXPECT_EQ(trimmed.width(), 4);
    EXPECT_EQ(trimmed.height(), 5);
}

TEST_F(ImageToolsTest, HostileSizesAreRefusedBeforeAnythingIsMade) {
    const Path photo = fixture("p.png", qt::solid(40, 30, {1, 2, 3}));
    ImageResize resize;
    ImageTransform transform;
    // The product is 10,000,000,000 pixels, more than 32 bits hold, so the area must be worked out
    // in a wider type for the limit to catch it.
    EXPECT_EQ(failure(resize, photo, "exact", {{"w", "100000"}, {"h", "100000"}}),
              "p.png: A new image of 100000 \u00d7 100000 pixels is more than the 256 "
              "megapixels allowed.");
    // 1e9 % is a factor of 10,000,000, which makes 40 × 30 into 400,000,000 × 300,000,000.
    EXPECT_EQ(failure(resize, photo, "percent", {{"pct", "1e9"}}),
              "p.png: A new image of 400000000 \u00d7 300000000 pixels is more than the 256 "
              "megapixels allowed.");
    // The border is added on both sides: 2 × 1,000,000,000 + 40. Each side still fits a signed
    // 32-bit number, but the area does not.
    EXPECT_EQ(failure(transform, photo, "border", {{"width", "1e9"}}),
              "p.png: A new image of 2000000040 \u00d7 2000000030 pixels is more than the 256 "
              "megapixels allowed.");
    // Has to come before the loop below, whose runs do succeed and write files.
    EXPECT_EQ(outputs(), 0u);
    // Numbers that are not finite read as 0: the smallest image, never a crash.
    for (const char* pct : {"nan", "-inf", "inf"}) {
        // Only the start of the name is compared, because the second and third runs find the
        // earlier file and get a number after the size.
        EXPECT_EQ(run(resize, photo, "percent", {{"pct", pct}}).filename().string().substr(0, 5),
                  "p-1x1")
            << pct;
    }
}

TEST_F(ImageToolsTest, ACancelledRunLeavesNothing) {
    const Path photo = fixture("p.png", qt::solid(40, 30, {1, 2, 3}));
    std::stop_source stop;
    // The stop is asked for before the work begins, so the outcome does not depend on timing.
    stop.request_stop();
    ToolContext context;
    context.outputDirectory = out_.path();
    context.stop = stop.get_token();
    // Calls perform directly because the run needs a context carrying the stopped token. The kind
    // of error is left open; what matters is that the call does not return normally.
    EXPECT_ANY_THROW(ImageConvert().perform(ToolInput::makeFiles({photo}), "png", {}, context));
    EXPECT_EQ(outputs(), 0u);
    // Stricter than the count above, which passes over directories: here a leftover folder fails
    // as well.
    EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

}  // namespace

namespace {

// The built program loads the module on the first image run, from beside itself.
TEST_F(ImageToolsTest, ThroughTheCommandLine) {
    const Path a = fixture("a.jpg", qt::solid(1000, 750, {200, 100, 50}));
    const Path b = fixture("b.png", qt::solid(20, 10, {1, 2, 3, 4}));
    const Path notImage = in_.write("c.png", "plain text");
    // A folder the test does not create itself, so the program has to make it on the first run.
    const std::string out = (out_ / "out").string();
    // Hides the fixture's run inside this test: here it starts the built program as a separate
    // process and gives back its exit code and both output streams.
    auto run = [&](std::vector<std::string> args) {
        return qt::runProgram(QUORVANT_BIN, args, {.extraEnv = {"QUORVANT_MODULE_PATH="}});
    };
    qt::ProgramRun first = run({"run", "imgconvert.webp", "-p", "quality=80", a, b, "-o", out});
    EXPECT_EQ(first.code, 0) << first.err;
    // One path a line on standard output, in the order the inputs were given.
    EXPECT_EQ(first.out, out + "/a-converted.webp\n" + out + "/b-converted.webp\n");
    // One good and one bad input together: the good one is still converted and listed, and the
    // complaint about the other goes to standard error. The number 2 comes from the file left by
    // the first run.
    qt::ProgramRun again = run({"run", "imgconvert.webp", a, notImage, "-o", out});
    EXPECT_EQ(again.out, out + "/a-converted 2.webp\n");
    // The sentence names the file: it is named once.
    EXPECT_NE(again.err.find("Can\u2019t read \u201cc.png\u201d as an image."), std::string::npos)
        << again.err;
    EXPECT_EQ(again.err.find("c.png: "), std::string::npos) << again.err;
    // A limit of 800 on 1000 × 750 is a factor of 0.8, which gives the 800 × 600 in the name.
    qt::ProgramRun fitted = run({"run", "imgresize.fit", "-p", "max=800", a, "-o", out});
    EXPECT_EQ(fitted.out, out + "/a-800x600.jpeg\n") << fitted.err;
}

}  // namespace
