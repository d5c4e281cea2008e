// How the page words files: accepted types as nouns and format names, one file's description,
// a set's summary, and thumbnails decoded within bounds.
#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace quorvant::app
