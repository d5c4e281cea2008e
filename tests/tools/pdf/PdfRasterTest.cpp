// Pages straight to PNG and JPEG files, drawn a band of rows at a time: the bands join into the
// same picture the whole-page renderer draws, colours and resolution reach the files, and opening
// and writing fail with the document layer's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "PdfFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/pdf/PdfRaster.hpp"
#include "tools/images/ImageFixtures.hpp"

using namespace quorvant;
namespace qt = quorvant::testing;

namespace {

// One 200 × 150 pt page with text, a red block, a blue slanted line and a scaled-up picture, so
// that antialiased edges, glyphs and image interpolation all cross band boundaries.
Path drawnPage(const Path& path) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 200, 150);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 20, 20, 60, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 10, 140);
    cairo_line_to(cr, 190, 10);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 17);
    cairo_move_to(cr, 20, 100);
    cairo_show_text(cr, "Bands 123");
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(picture));
    const int stride = cairo_image_surface_get_stride(picture) / 4;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[y * stride + x] = (static_cast<std::uint32_t>(x * 32) << 16) |
                                 (static_cast<std::uint32_t>(y * 32) << 8) | 0x40;
    cairo_surface_mark_dirty(picture);
    cairo_save(cr);
    cairo_translate(cr, 110, 70);
    cairo_scale(cr, 8, 8);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// The decoded RGB bytes of an image file.
std::vector<std::uint8_t> rgbOf(const Path& file) {
    vips::VImage image = qt::open(file.string());
    EXPECT_EQ(image.bands(), 3) << file;
    std::size_t size = 0;
    void* data = image.write_to_memory(&size);
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(data),
                                    static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return bytes;
}

class PdfRasterTest : public ::testing::Test {
  protected:
    qt::ScratchDir dir_;
};

TEST_F(PdfRasterTest, BandsJoinIntoTheWholePage) {
    const Path pdf = drawnPage(dir_ / "drawn.pdf");
    // The same page turned a quarter: bands are cut across the turned picture.
    PdfDocument doc = PdfDocument::open(pdf, "");
    doc.setRotation(0, 90);
    doc.save(dir_ / "turned.pdf", "turned.pdf");
    struct Case {
        Path file;
        int width, height;
    };
    for (const Case& c : {Case{pdf, 416, 312}, Case{dir_ / "turned.pdf", 312, 416}}) {
        SCOPED_TRACE(c.file.filename().string());
        // The whole-page renderer's picture without its alpha is what every band height gives.
        std::optional<PdfPicture> whole = PdfRenderer::open(c.file, "").render(0, 150);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->width, c.width);
        ASSERT_EQ(whole->height, c.height);
        std::vector<std::uint8_t> expected;
        for (std::size_t i = 0; i < whole->rgba.size(); i += 4)
            expected.insert(expected.end(), whole->rgba.begin() + i, whole->rgba.begin() + i + 3);

        PdfRaster raster = PdfRaster::open(c.file, "");
        for (int band : {1, 7, 100, c.height - 1, c.height, 0}) {
            const Path png = dir_ / ("band-" + std::to_string(band) + ".png");
            ASSERT_EQ(raster.write(0, 150, PdfRasterFormat::png, 90, png, "page-001.png", {}, band),
                      PdfRaster::Written::done);
            EXPECT_EQ(qt::open(png.string()).width(), c.width) << band;
            EXPECT_TRUE(rgbOf(png) == expected) << "rows drawn " << band << " at a time";
        }
    }
}

TEST_F(PdfRasterTest, FilesHoldTheColoursAndTheirResolution) {
    const Path pdf = drawnPage(dir_ / "drawn.pdf");
    PdfRaster raster = PdfRaster::open(pdf, "");
    struct Case {
        PdfRasterFormat format;
        double dpi;
        int width, height;
        double recorded;  // dots per inch read back
        int tolerance;    // per channel, for the lossy format
    };
    const std::vector<Case> cases = {
        {PdfRasterFormat::png, 150, 416, 312, 150, 0},
        {PdfRasterFormat::png, 72, 200, 150, 72, 0},
        {PdfRasterFormat::jpeg, 150, 416, 312, 150, 6},
        {PdfRasterFormat::jpeg, 100.4, 278, 209, 100, 6},
    };
    for (const auto& c : cases) {
        const bool png = c.format == PdfRasterFormat::png;
        const Path file = dir_ / (std::to_string(c.dpi) + (png ? ".png" : ".jpg"));
        ASSERT_EQ(raster.write(0, c.dpi, c.format, 90, file, "page-001", {}),
                  PdfRaster::Written::done);
        vips::VImage image = qt::open(file.string());
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.bands(), 3);
        EXPECT_NEAR(image.xres() * 25.4, c.recorded, 0.05);
        EXPECT_NEAR(image.yres() * 25.4, c.recorded, 0.05);
        const double s = c.dpi / 72;
        struct Spot {
            double x, y;
            std::vector<int> rgb;
        };
        // Inside the red block, and the paper in the top-right corner.
        for (const Spot& spot : {Spot{50, 40, {255, 0, 0}}, Spot{195, 3, {255, 255, 255}}}) {
            std::vector<double> got =
                image.getpoint(static_cast<int>(spot.x * s), static_cast<int>(spot.y * s));
            for (int b = 0; b < 3; ++b) EXPECT_NEAR(got[b], spot.rgb[b], c.tolerance) << b;
        }
    }

    // At no resolution the page is one white pixel, recording no resolution.
    const Path tiny = dir_ / "zero.png";
    ASSERT_EQ(raster.write(0, 0, PdfRasterFormat::png, 90, tiny, "page-001.png", {}),
              PdfRaster::Written::done);
    EXPECT_EQ(rgbOf(tiny), (std::vector<std::uint8_t>{255, 255, 255}));
    // A page the document does not have is skipped without a file.
    EXPECT_EQ(raster.write(1, 150, PdfRasterFormat::png, 90, dir_ / "none.png", "none", {}),
              PdfRaster::Written::skipped);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));
}

TEST_F(PdfRasterTest, OpensAndFailsWithTheDocumentLayersWords) {
    const Path plain = qt::makePdf(dir_ / "plain.pdf", 2);
    const Path locked = qt::lockPdf(plain, dir_ / "locked.pdf", "s3cret");
    const Path notPdf = dir_ / "notes.pdf";
    std::ofstream(notPdf) << "just some words";
    const std::string lockedMessage =
        "\u201clocked.pdf\u201d is password protected. Enter its password.";
    struct Case {
        Path file;
        std::string password;
        std::string message;
    };
    const std::vector<Case> cases = {
        {plain, "", "(no error)"},
        {plain, "anything", "(no error)"},
        {locked, "", lockedMessage},
        {locked, "wrong", lockedMessage},
        {locked, "s3cret", "(no error)"},
        {notPdf, "", "Can\u2019t open \u201cnotes.pdf\u201d as a PDF."},
        {dir_ / "missing.pdf", "",
         "Couldn\u2019t read \u201cmissing.pdf\u201d: No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " with \"" + c.password + "\"");
        EXPECT_EQ(qt::errorMessage([&] { PdfRaster::open(c.file, c.password); }), c.message);
        // What the document layer says of the same file and password.
        EXPECT_EQ(qt::errorMessage([&] { PdfDocument::open(c.file, c.password); }), c.message);
    }
    EXPECT_EQ(PdfRaster::open(locked, "s3cret").pageCount(), 2);

    PdfRaster raster = PdfRaster::open(plain, "");
    for (PdfRasterFormat format : {PdfRasterFormat::png, PdfRasterFormat::jpeg})
        EXPECT_EQ(qt::errorMessage([&] {
                      raster.write(0, 72, format, 90, dir_ / "gone" / "page-001.x", "page-001.x",
                                   {});
                  }),
                  "Couldn\u2019t create page-001.x: No such file or directory.");
    // A full disk fails the write, and says so.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(qt::errorMessage([&] {
                      raster.write(0, 72, PdfRasterFormat::png, 90, "/dev/full", "page-001.png",
                                   {});
                  }),
                  "Couldn\u2019t write page-001.png: No space left on device.");
    }
    // Asked to stop, it stops before drawing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(raster.write(0, 72, PdfRasterFormat::png, 90, dir_ / "stopped.png", "stopped.png",
                           stop.get_token()),
              PdfRaster::Written::stopped);
}

}  // namespace
