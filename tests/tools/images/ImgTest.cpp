// The image layer itself: reading, orientation, budget, writing and the PNG encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "ImageFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/draw/GreyPng.hpp"
#include "platform/draw/PngWrite.hpp"
#include "platform/img/Img.hpp"
#include "platform/img/ImgVips.hpp"
#include "tools/images/ImageTools.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;
using qt::decodedRgba;
using qt::ScratchDir;

namespace {

TEST(Img, ReadsUprightAndRefusesWhatIsNoImage) {
    ScratchDir dir;
    // Stored 40 × 20, left half red and right half blue, flagged to be shown turned 90° right.
    vips::VImage left = qt::solid(20, 20, {255, 0, 0});
    vips::VImage sideways = left.join(qt::solid(20, 20, {0, 0, 255}), VIPS_DIRECTION_HORIZONTAL);
    sideways.set(VIPS_META_ORIENTATION, 6);
    const Path photo = dir / "sideways.jpg";
    qt::save(sideways, photo.string());

    Image upright = Img::load(photo);
    EXPECT_EQ(upright.width(), 20);
    EXPECT_EQ(upright.height(), 40);
    EXPECT_EQ(Img::pixelSize(Img::source(photo), 0).width, 40);  // stored, before orientation
    Image small = Img::load(photo, 10);
    EXPECT_EQ(small.width(), 5);
    EXPECT_EQ(small.height(), 10);
    // Turned right, the left (red) half is now on top.
    auto rgba = Img::premultipliedRgba(upright);
    ASSERT_TRUE(rgba);
    EXPECT_GT((*rgba)[(2 * 20 + 10) * 4], 200);       // red near the top
    EXPECT_GT((*rgba)[(37 * 20 + 10) * 4 + 2], 200);  // blue near the bottom

    const Path text = dir.write("photo.png", "just some text, not a picture");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(text); }),
              "Can\u2019t read \u201cphoto.png\u201d as an image.");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(photo, {}, 1); }),
              "Can\u2019t decode \u201csideways.jpg\u201d.");
    const Path csv = dir.write("table.csv", "1,2,3\n4,5,6\n");
    EXPECT_EQ(qt::errorMessage([&] { Img::load(csv); }),
              "Can\u2019t read \u201ctable.csv\u201d as an image.");
}

TEST(Img, RefusesImagesPastThePixelBudgetFromTheHeader) {
    ScratchDir dir;
    // 20000 × 20000 (400 megapixels) of one colour compresses to almost nothing.
    const Path big = dir / "huge.png";
    qt::solid(20000, 20000, {0, 0, 0})
        .pngsave(big.c_str(), vips::VImage::option()->set("compression", 9));
    EXPECT_EQ(qt::errorMessage([&] { Img::load(big); }),
              "\u201chuge.png\u201d is 20000 \u00d7 20000 pixels; images up to 256 megapixels "
              "can be opened.");
    EXPECT_NE(qt::errorMessage([&] { Img::load(big, 100); }), "(no error)");
}

// The grey loader the code reader uses takes its own way through the library: it must give the
// very bytes of the full load turned grey, whatever the file holds, and fail as `load` does.
TEST(Img, GreyLoadGivesTheFullLoadsBytes) {
    ScratchDir dir;
    // Every pixel a different mix of colour, and in the alpha cases of coverage.
    const vips::VImage rgb = qt::coordinates(61, 47).linear({3, 5, 1}, {0, 0, 17});
    const vips::VImage xy = vips::VImage::xyz(61, 47);
    const vips::VImage alpha = (xy[0] * 7 + xy[1] * 13).remainder_const({256});
    auto srgb = [](const vips::VImage& x) {
        return x.cast(VIPS_FORMAT_UCHAR)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    };
    const vips::VImage colour = srgb(rgb.remainder_const({256}));
    const vips::VImage withAlpha = srgb(colour.bandjoin(alpha));
    const vips::VImage grey = colour.colourspace(VIPS_INTERPRETATION_B_W);
    vips::VImage sideways = colour.copy();
    sideways.set(VIPS_META_ORIENTATION, 6);
    vips::VImage upsideDown = withAlpha.copy();
    upsideDown.set(VIPS_META_ORIENTATION, 3);
    const vips::VImage greyAlpha = grey.bandjoin(alpha).cast(VIPS_FORMAT_UCHAR);
    const vips::VImage deep =
        (colour.cast(VIPS_FORMAT_USHORT) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    const struct {
        const char* name;
        vips::VImage image;
        const char* options;
    } cases[] = {
        {"rgb.png", colour, ""},
        {"rgba.png", withAlpha, ""},
        {"grey.png", grey, ""},
        {"grey-2bit.png", grey, "[bitdepth=2]"},
        {"grey-alpha.png", greyAlpha, ""},
        {"deep.png", deep, ""},
        {"interlaced.png", withAlpha, "[interlace]"},
        {"palette.png", colour, "[palette,bitdepth=1]"},
        {"palette-clear.png", withAlpha, "[palette]"},
        {"profiled.png", colour.icc_export(vips::VImage::option()->set("output_profile", "p3")),
         ""},
        {"sideways.png", sideways, ""},
        {"photo.jpg", colour, ""},
        {"sideways.jpg", sideways, ""},
        {"upside-down.tif", upsideDown, ""},
        {"cmyk.jpg", colour.colourspace(VIPS_INTERPRETATION_CMYK), ""},
        {"picture.webp", withAlpha, ""},
        {"picture.gif", colour, ""},
        {"picture.bmp", colour, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path file = dir / c.name;
        qt::save(c.image, file.string() + c.options);
        const Image full = Img::load(file);
        const GrayPixels lean = Img::loadGray(file);
        EXPECT_EQ(lean.width, full.width());
        EXPECT_EQ(lean.height, full.height());
        EXPECT_EQ(lean.pixels, Img::grayOverWhite(*Img::premultipliedRgba(full)));
    }
    EXPECT_EQ(Img::loadGray(dir / "sideways.jpg").width, 47);

    // Failures name the file as the full load's do; a damaged file fails, or gives the same
    // pixels, alike.
    auto fullGrey = [](const Path& file) {
        const std::optional<std::vector<std::uint8_t>> rgba =
            Img::premultipliedRgba(Img::load(file));
        if (!rgba)
            throw ToolError::invalidInput("Can\u2019t decode \u201c" + file.filename().string() +
                                          "\u201d.");
        return Img::grayOverWhite(*rgba);
    };
    const Path text = dir.write("notes.png", "just some text");
    const std::string whole = qt::bytes(dir / "rgb.png");
    const Path cut = dir.write("cut.png", whole.substr(0, whole.size() / 2));
    // The header of a small picture claiming 20000 × 20000 pixels, its checksum made good.
    std::string big = whole;
    for (int at : {16, 20}) big.replace(at, 4, std::string("\0\0\x4e\x20", 4));
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char b : big.substr(12, 17)) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int k = 0; k < 4; ++k) big[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    const Path huge = dir.write("huge.png", big);
    for (const Path& bad : {text, cut, huge, dir / "missing.png"}) {
        SCOPED_TRACE(bad.filename().string());
        std::vector<std::uint8_t> expected, got;
        const std::string fullSays = qt::errorMessage([&] { expected = fullGrey(bad); });
        EXPECT_EQ(qt::errorMessage([&] { got = Img::loadGray(bad).pixels; }), fullSays);
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(qt::errorMessage([&] { Img::loadGray(text); }),
              "Can\u2019t read \u201cnotes.png\u201d as an image.");
    EXPECT_EQ(qt::errorMessage([&] { Img::loadGray(huge); }),
              "\u201chuge.png\u201d is 20000 \u00d7 20000 pixels; images up to 256 megapixels "
              "can be opened.");
}

TEST(Img, TypesAndWritableSet) {
    EXPECT_EQ(Img::type("JPG").preferredExtension, "jpeg");
    EXPECT_EQ(Img::type("tif").preferredExtension, "tiff");
    EXPECT_EQ(qt::errorMessage([] { Img::type("nothing-known"); }),
              "No image format is written with the suffix \u201c.nothing-known\u201d.");
    // The catalogue's table stands for what the module writes: they agree here.
    EXPECT_EQ(Img::writableTypes(), ImageFormats::writableTypes());
    EXPECT_EQ(qt::errorMessage([] {
                  Img::checkWritable(ImageType{"image/x-unknown", "xyz"});
              }),
              "This computer can\u2019t write XYZ images.");
}

TEST(Img, PngDataIsEmptyWhenEncodingFails) {
    ScratchDir dir;
    const Path file = dir / "damaged.png";
    qt::save(qt::coordinates(300, 300), file.string());
    // Bits flipped all through the compressed pixels, the header and end left whole.
    std::string bytes = qt::bytes(file);
    for (std::size_t i = bytes.size() / 3; i + 16 < bytes.size(); i += 7) bytes[i] ^= 0x5a;
    dir.write("damaged.png", bytes);
    Image image = Img::load(file);  // pixels are decoded when encoded
    EXPECT_TRUE(Img::pngData(image).empty());

    Image fine = Img::fromRgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
    std::vector<std::uint8_t> png = Img::pngData(fine);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
}

TEST(Img, LoadedPictureStaysWhenItsFileChanges) {
    ScratchDir dir;
    const Path file = dir / "later-cut.png";
    qt::save(qt::coordinates(300, 300), file.string());
    Image image = Img::load(file);  // the file is read once, as it is opened
    std::filesystem::resize_file(file, 0);
    EXPECT_FALSE(Img::pngData(image).empty());
}

TEST(Img, StoppedWriteLeavesAFailure) {
    ScratchDir dir;
    std::stop_source stop;
    stop.request_stop();
    Image image = Img::fromRgba(1, 1, {1, 2, 3, 255});
    EXPECT_EQ(qt::errorMessage([&] {
                  Img::write(image, dir / "x.png", Img::type("png"), {}, false, stop.get_token());
              }),
              "Couldn\u2019t write x.png.");
}

// libvips and GModule warn while vips starts (a module that fails to load under a tight memory
// limit): nothing of theirs reaches standard error, from the first call on.
TEST(Img, GlibBasedLibrariesWriteNothingToStandardError) {
    imgvips::start();
    ::testing::internal::CaptureStderr();
    for (const char* domain : {"VIPS", "GModule", "GLib", "GLib-GObject", "GLib-GIO"})
        g_log(domain, G_LOG_LEVEL_WARNING, "%s", "warned");
    g_log("GModule", G_LOG_LEVEL_CRITICAL, "%s", "g_module_make_resident: assertion failed");
    g_message("%s", "noted");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Draw, MeasuringDrawsNothingAndGivesTheDrawnSize) {
    Canvas canvas(200, 60);
    TextSize measured = Draw::text(canvas, "Hello", 10, 10, 24, {0, 0, 0, 1}, 0.5, true);
    for (std::uint8_t byte : canvas.rgba()) ASSERT_EQ(byte, 0);
    TextSize drawn = Draw::text(canvas, "Hello", 10, 10, 24, {0, 0, 0, 1}, 0.5, false);
    EXPECT_EQ(measured.width, drawn.width);
    EXPECT_EQ(measured.height, drawn.height);
    EXPECT_GT(drawn.width, 20);
    EXPECT_GT(drawn.height, 15);
    auto px = canvas.rgba();
    std::size_t inked = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) inked += px[i] > 0;
    EXPECT_GT(inked, 50u);
    // The line sits on y = 10 from the bottom: the bottom ten rows stay empty.
    for (int y = 50; y < 60; ++y)
        for (int x = 0; x < 200; ++x) EXPECT_EQ(px[(y * 200 + x) * 4 + 3], 0) << x << "," << y;
}

// Each canvas goes through the PNG writer and back through libvips unchanged, in the smallest form
// that holds it: the colour type and bit depth read from the file's header.
TEST(Draw, PngKeepsEveryPixelInTheSmallestForm) {
    auto grey = [](int level) {
        const double v = level / 255.0;
        return DrawColor{v, v, v, 1};
    };
    struct Case {
        const char* name;
        std::vector<DrawColor> colours;  // the first fills the canvas, the others a stripe each
        int colourType;                  // 0 grey, 2 RGB, 6 RGBA
        int depth;
    };
    const Case cases[] = {
        {"black and white", {grey(255), grey(0)}, 0, 1},
        {"four greys", {grey(0), grey(85), grey(170), grey(255)}, 0, 2},
        {"sixteen greys", {grey(0x11), grey(0xEE), grey(0)}, 0, 4},
        {"any grey", {grey(0x80), grey(0x11), grey(255)}, 0, 8},
        {"colour", {grey(255), {0, 0.439, 0.953, 1}, grey(0)}, 2, 8},
        {"translucent grey", {{0.5, 0.5, 0.5, 0.5}, grey(0)}, 6, 8},
        {"a coloured stripe on glass", {{0, 0, 0, 0}, {1, 0, 0, 0.25}}, 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 pixels wide, so packed rows end part-way through a byte.
        Canvas canvas(13, 7);
        Draw::fillRect(canvas, 0, 0, 13, 7, c.colours[0]);
        for (std::size_t i = 1; i < c.colours.size(); ++i)
            Draw::fillRect(canvas, static_cast<double>(3 * i - 2), 1, 3, 5, c.colours[i]);
        const std::vector<std::uint8_t> rgba = canvas.rgba();
        const std::vector<std::uint8_t> png = canvas.png();
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], c.colourType);
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(decodedRgba(png), rgba);
        if (c.colourType != 0) continue;

        // The grey writer gives the same file form for the same levels, rows given once each or
        // as the same pointer again where a row repeats the one above.
        std::vector<std::uint8_t> levels;
        for (std::size_t i = 0; i < rgba.size(); i += 4) levels.push_back(rgba[i]);
        std::vector<const std::uint8_t*> rows;
        for (int y = 0; y < 7; ++y) {
            const std::uint8_t* row = levels.data() + y * 13;
            const bool repeats = y > 0 && std::equal(row, row + 13, rows.back());
            rows.push_back(repeats ? rows.back() : row);
        }
        const std::vector<std::uint8_t> grey = encodeGreyPng(rows, 13);
        ASSERT_GT(grey.size(), 26u);
        EXPECT_EQ(grey[25], 0);
        EXPECT_EQ(grey[24], c.depth);
        EXPECT_EQ(decodedRgba(grey), rgba);
    }
    EXPECT_TRUE(encodeGreyPng({}, 13).empty());
}

// Rows of every length the grey writer splits differently: shorter than a match, one byte either
// side of the longest match, a scanline as long as deflate's window and one longer (so a repeated
// row is written out again); rows repeated by pointer, with runs and lone levels, all decoded back
// exactly. Levels widened to several pixels each too: one-bit rows whose runs start and end
// part-way through a byte (a few bits each, exactly a byte, a byte and more, many bytes), and
// deeper levels spelt out pixel by pixel.
TEST(Draw, GreyPngRoundTripsRowsOfEveryLength) {
    struct Case {
        int width;
        std::vector<std::uint8_t> palette;  // levels the row draws from
        int scale = 1;
    };
    const Case cases[] = {
        {1, {0, 255}},        {2, {0, 255}},        {7, {0, 85, 170, 255}}, {257, {0, 0x11, 0xEE}},
        {258, {3, 200, 255}}, {259, {3, 200, 255}}, {2064, {0, 255}},       {2072, {0, 255}},
        {32767, {0, 9, 255}}, {33000, {0, 9, 255}}, {13, {0, 255}, 3},      {40, {0, 255}, 17},
        {6, {0, 255}, 61},    {21, {0, 255}, 8},    {9, {0, 85, 255}, 5},   {30, {3, 200, 255}, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " × " << c.scale);
        std::vector<std::vector<std::uint8_t>> kinds;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width));
            for (int x = 0; x < c.width; ++x)
                // Runs of a few pixels, broken by single pixels every 17.
                row[static_cast<std::size_t>(x)] = c.palette[static_cast<std::size_t>(
                    (x * (k + 1) / 5 + (x % 17 == 0)) % static_cast<int>(c.palette.size()))];
            kinds.push_back(row);
        }
        // A row repeated once, forty times and twice: each run of repeats is one copy.
        std::vector<const std::uint8_t*> rows = {kinds[0].data(), kinds[0].data()};
        rows.insert(rows.end(), 41, kinds[1].data());
        rows.insert(rows.end(),
                    {kinds[2].data(), kinds[2].data(), kinds[2].data(), kinds[0].data()});
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t* row : rows)
            for (int x = 0; x < c.width * c.scale; ++x)
                expected.insert(expected.end(),
                                {row[x / c.scale], row[x / c.scale], row[x / c.scale], 255});
        const std::vector<std::uint8_t> png = encodeGreyPng(rows, c.width, c.scale);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(decodedRgba(png), expected);
    }
}

// The indexed writer: each palette size at the fewest bits per index, rows ending part-way through
// a byte and repeated by pointer, translucent and fully transparent entries kept as they are, all
// decoded back to the colours indexed; indices widened to several pixels each as well.
TEST(Draw, IndexedPngKeepsEachColourAtTheFewestBits) {
    using Colour = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        std::vector<Colour> colours;
        int depth;
        int bands;  // what a reader gives: 3 when every colour is opaque, else 4
        int scale = 1;
    };
    std::vector<Colour> seventeen;
    for (std::uint8_t i = 0; i < 17; ++i)
        seventeen.push_back(
            {static_cast<std::uint8_t>(15 * i), 7, static_cast<std::uint8_t>(i), 255});
    const Case cases[] = {
        {"one colour", {{0, 112, 243, 255}}, 1, 3},
        {"two opaque", {{255, 0, 0, 255}, {0, 0, 255, 255}}, 1, 3},
        {"glass margin", {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}}, 2, 4},
        {"translucent last", {{9, 9, 9, 255}, {1, 2, 3, 255}, {200, 100, 50, 128}}, 2, 4},
        {"five",
         {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}, {5, 6, 7, 255}},
         4,
         3},
        {"seventeen", seventeen, 8, 3},
        {"two opaque, widened", {{255, 0, 0, 255}, {0, 0, 255, 255}}, 1, 3, 9},
        {"glass margin, widened", {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}}, 2, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = c.colours.size();
        const auto scale = static_cast<std::size_t>(c.scale);
        std::vector<std::vector<std::uint8_t>> kinds;
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<std::uint8_t> row(13);
            for (std::size_t x = 0; x < row.size(); ++x)
                row[x] = static_cast<std::uint8_t>((x * (k + 1) / 3 + k) % count);
            kinds.push_back(row);
        }
        const std::vector<const std::uint8_t*> rows = {kinds[0].data(), kinds[0].data(),
                                                       kinds[1].data(), kinds[1].data(),
                                                       kinds[1].data(), kinds[0].data()};
        std::vector<std::uint8_t> expected;
        for (const std::uint8_t* row : rows)
            for (std::size_t x = 0; x < 13 * scale; ++x)
                expected.insert(expected.end(), c.colours[row[x / scale]].begin(),
                                c.colours[row[x / scale]].end());
        const std::vector<std::uint8_t> png = encodeIndexedPng(rows, 13, c.colours, c.scale);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], 3);
        EXPECT_EQ(png[24], c.depth);
        EXPECT_EQ(decodedRgba(png), expected);
        EXPECT_EQ(vips::VImage::new_from_buffer(png.data(), png.size(), "").bands(), c.bands);
    }
    const std::vector<std::uint8_t> row(13, 0);
    EXPECT_TRUE(encodeIndexedPng({row.data()}, 13, {}).empty());
    EXPECT_TRUE(encodeIndexedPng({row.data()}, 13, std::vector<Colour>(257)).empty());
    EXPECT_TRUE(encodeIndexedPng({}, 13, {{0, 0, 0, 255}}).empty());
}

}  // namespace

// fontconfig keeps its caches until the process ends, x265 keeps one table for good and exiv2
// its table of the XMP namespaces met while reading pictures; those are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libx265.so\nleak:Exiv2::XmpProperties::registerNs\n";
}
