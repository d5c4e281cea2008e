// How the page words files: accepted types as nouns and format names, one file's description,
// a set's summary, and thumbnails decoded within bounds.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <cstdlib>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/toolpage/FileWords.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

TEST(FileKinds, NounsAndFormats) {
    const FileType png = FileType::mime("image/png"), jpeg = FileType::mime("image/jpeg");
    struct Case {
        std::vector<FileType> types;
        bool plural;
        const char* noun;
    };
    const std::vector<Case> cases = {
        {{FileType::pdf()}, false, "a PDF"},
        {{FileType::pdf(), FileType::image()}, true, "files"},
        {{FileType::folder(), FileType::item()}, true, "files"},
        {{FileType::audio(), FileType::movie()}, false, "a video"},
        {{png, jpeg}, true, "images"},
        {{FileType::audio()}, false, "an audio file"},
        {{FileType::folder()}, true, "folders"},
    };
    for (const auto& t : cases) EXPECT_EQ(FileKinds::noun(t.types, t.plural), t.noun) << t.noun;
    EXPECT_EQ(
        FileKinds::formats(
            {FileType::image(), FileType::pdf(), FileType::movie(), FileType::audio()}),
        (QStringList{"PNG", "JPEG", "HEIC", "WebP", "TIFF", "GIF", "BMP", "PDF", "MOV", "MP4"}));
    EXPECT_EQ(FileKinds::formats({FileType::image(), png}).size(), 7);  // "PNG" only once
    EXPECT_EQ(FileKinds::formats({FileType::json()}), QStringList{"JSON"});
}

TEST(FileMeta, DescriptionsSummariesAndThumbnails) {
    ensureApp();
    ScratchDir dir;
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::filesystem::path png = dir / "photo.png";
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    const std::string size =
        locale::formatByteCount(static_cast<std::int64_t>(std::filesystem::file_size(png)));
    EXPECT_EQ(FileMeta::describe(png),
              QString::fromStdString(size) + QStringLiteral(" \u00B7 640 \u00D7 480 \u00B7 PNG"));
    EXPECT_EQ(FileMeta::describe(dir.path()), "Folder");
    EXPECT_EQ(FileMeta::describe(dir / "missing"), "");
    const std::filesystem::path pdf = dir.write("a.pdf", "%PDF-1.4");
    const std::filesystem::path song = dir.write("b.mp3", "ID3");
    const std::filesystem::path film = dir.write("c.mp4", "....");
    EXPECT_EQ(FileSummary::text({}), "No files");
    EXPECT_TRUE(FileSummary::text({pdf}).startsWith("1 PDF \u00B7 "));
    EXPECT_TRUE(FileSummary::text({png, png, pdf}).startsWith("3 files \u00B7 "));
    EXPECT_TRUE(FileSummary::text({song, film}).startsWith("2 media files \u00B7 "));
    // Each file counts, however many share a name's extension; a name that only starts with a
    // dot has no extension, so it is no image.
    EXPECT_EQ(FileSummary::text({png, png}),
              QStringLiteral("2 images \u00B7 ") +
                  QString::fromStdString(locale::formatByteCount(
                      2 * static_cast<std::int64_t>(std::filesystem::file_size(png)))));
    EXPECT_TRUE(FileSummary::text({png, dir.write(".png", "x")}).startsWith("2 files \u00B7 "));
    // The contents decide: a short text file named like a picture is no image.
    EXPECT_TRUE(FileSummary::text({png, png, png, dir.write("d.png", "hello world\n")})
                    .startsWith("4 files \u00B7 "));
    EXPECT_TRUE(FileSummary::text({pdf, dir.write("e.pdf", "not a pdf at all")})
                    .startsWith("2 files \u00B7 "));
    const QImage thumb = FileMeta::imageThumbnail(png, 80);
    EXPECT_EQ(thumb.size(), QSize(80, 60));
    EXPECT_TRUE(FileMeta::imageThumbnail(pdf, 80).isNull());
}

// A one-page PDF, 612 × 792 points, drawn with cairo: its upper half black, its lower half white.
std::filesystem::path halfBlackPdf(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0, 0, 612, 396);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// The messages logged under "quorvant.faults" while this lives.
class FaultLog {
  public:
    FaultLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (context.category && std::string_view(context.category) == "quorvant.faults")
                    lines().append(message);
            });
    }
    ~FaultLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList logged;
        return logged;
    }

  private:
    QtMessageHandler previous_;
};

// The first page of a real PDF comes back as a picture of about the size asked; a PDF that can't
// be drawn leaves the file its symbol, with its reason given and nothing logged, since it is the
// file's own.
TEST(FileMeta, PdfThumbnailsDrawTheFirstPageOrSayWhyNot) {
    ensureApp();
    ScratchDir dir;
    FaultLog log;
    std::string failure = "untouched";
    const QImage page = FileMeta::pdfThumbnail(halfBlackPdf(dir / "page.pdf"), 80, &failure);
    ASSERT_FALSE(page.isNull()) << failure;
    EXPECT_EQ(page.height(), 80);
    EXPECT_NEAR(page.width(), 80 * 612 / 792, 2);
    EXPECT_LT(qGray(page.pixel(page.width() / 2, page.height() / 4)), 60);
    EXPECT_GT(qGray(page.pixel(page.width() / 2, page.height() * 3 / 4)), 200);
    EXPECT_EQ(failure, "untouched");
    EXPECT_FALSE(FileMeta::thumbnail(dir / "page.pdf", 80).isNull());

    const std::filesystem::path broken = dir.write("broken.pdf", "%PDF-1.4\nnot a PDF past here\n");
    EXPECT_TRUE(FileMeta::pdfThumbnail(broken, 80, &failure).isNull());
    EXPECT_NE(failure.find("broken.pdf"), std::string::npos) << failure;
    EXPECT_TRUE(FileMeta::thumbnail(broken, 80).isNull());
    EXPECT_EQ(log.lines(), QStringList());
}

// Runs in a process of its own, where the page renderer's module found first is one of another
// build, without the work: no picture, the reason given, and the fault logged once however many
// PDFs meet it.
void withAForeignPageRenderer() {
    ScratchDir dir;
    std::filesystem::copy_file(QUORVANT_FOREIGN_MODULE, dir / "libquorvant-pdfrender.so");
    setenv("QUORVANT_MODULE_PATH", dir.path().c_str(), 1);
    ensureApp();
    int wrong = 0;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) std::fprintf(stderr, "not so: %s\n", what);
        wrong += ok ? 0 : 1;
    };
    FaultLog log;
    std::string failure;
    const std::filesystem::path pdf = halfBlackPdf(dir / "page.pdf");
    expect(FileMeta::pdfThumbnail(pdf, 80, &failure).isNull(), "no picture");
    expect(failure ==
               "page.pdf: The \u201cpdfrender\u201d module has no work for \u201cpdf2img\u201d.",
           failure.c_str());
    expect(FileMeta::thumbnail(pdf, 80).isNull(), "no picture by any way");
    expect(
        log.lines() == QStringList{QStringLiteral("A PDF\u2019s thumbnail couldn\u2019t be "
                                                  "drawn: page.pdf: The \u201cpdfrender\u201d "
                                                  "module has no work for \u201cpdf2img\u201d.")},
        log.lines().join('|').toUtf8().constData());
    std::filesystem::remove_all(dir.path());  // exiting skips its destructor
    std::exit(wrong);
}

TEST(FileMeta, APdfThumbnailMeetingAFaultOfTheBuildLogsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withAForeignPageRenderer(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvant::app
