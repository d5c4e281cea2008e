// A file tool's page driven through its real widgets, offscreen, with files made here: the
// drop zone and its rows, the files a tool cannot open, a batch with its statuses, Stop, totals
// and gallery, and the live before/after preview. Screenshots go to the build folder.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "FileToolSupport.hpp"
#include "ToolPageTestSupport.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/results/Chips.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/tool/ModesWithoutInput.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;
namespace fs = std::filesystem;
using K = BatchRunner::Status::Kind;

// A colourful, noisy PNG: large on disk, so a plain grey version of it comes out much smaller.
Path noisyPng(const ScratchDir& dir, const std::string& name, int w, int h, QColor tint) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int n = static_cast<int>(random.bounded(40));
            image.setPixel(
                x, y,
                qRgb(std::min(255, tint.red() * x / w + n), std::min(255, tint.green() * y / h + n),
                     std::min(255, tint.blue() + n / 2)));
        }
    }
    const Path file = dir / name;
    image.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

// An image tool whose result is the picture in grey, padded to `percent` of the source's size
// when the grey picture is smaller than that (readers stop at the picture's end). `converter`:
// its page previews the result and warns when it comes out larger, as the image converter's does.
class GreyTool : public EachFileTool {
  public:
    explicit GreyTool(std::string id, bool converter = false)
        : EachFileTool({.id = std::move(id),
                        .title = "Test grey",
                        .category = ToolCategory::images,
                        .summary = "Turns images grey.",
                        .modes = {{"grey", "Grey"}},
                        .parameters = {ToolParameter::number("percent", "Percent", 50, 1, 400, 1)},
                        .inputKind = InputKind::files({FileType::image()}, true),
                        .previewsResult = converter,
                        .warnsWhenLarger = converter}) {}

    Path process(const Path& file, const std::string&, const Params& params,
                 const ToolContext& context) const override {
        QImage image(QString::fromStdString(file.string()));
        if (image.isNull()) throw ToolError::failed("Not a picture.");
        const Path target = context.output(file, "grey", std::string("png"));
        image.convertToFormat(QImage::Format_Grayscale8)
            .save(QString::fromStdString(target.string()), "PNG");
        const auto want = static_cast<std::uintmax_t>(
            fs::file_size(file) * static_cast<std::uintmax_t>(params.integer("percent")) / 100);
        if (fs::file_size(target) < want) {
            std::ofstream out(target, std::ios::binary | std::ios::app);
            out << std::string(want - fs::file_size(target), '\0');
        }
        return target;
    }
};

struct FilePageFixture : ModelFixture {
    FilePageFixture() { ::chmod(previews.path().c_str(), 0700); }
    ~FilePageFixture() {
        page.reset();
        QCoreApplication::processEvents();
    }
    void open(const Tool& tool, QSize size = {1200, 820}) {
        ToolPageOptions options;
        options.scheduler = clock.scheduler();
        options.previewBase = previews.path();
        options.reveal = [this](const std::vector<Path>& files) { revealed = files; };
        options.open = [this](const Path& file) { opened.push_back(file); };
        options.chooseFiles = [this](const InputKind&, bool) {
            ++picks;
            return std::vector<Path>{};
        };
        page = std::make_unique<ToolPage>(tool, model, std::move(options));
        page->resize(size);
        page->show();
        QCoreApplication::processEvents();
    }
    QString subtitle() const { return page->outputCard()->subtitle().value_or(QString()); }
    std::optional<BatchRunner::Status> status(const Path& f) const {
        return page->batch().status(f);
    }
    void drop(const std::vector<QUrl>& urls) {
        send(urls);
        // The files are taken once a worker has looked at them on the disk.
        EXPECT_TRUE(waitUntil([this] { return !page->addingFiles(); }));
        QCoreApplication::processEvents();
    }
    // The drop alone: its files are still being looked at when it returns.
    void send(const std::vector<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
        const QPointF at(page->width() / 2.0, page->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &drop);
        delete data;
    }
    static QUrl url(const Path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string()));
    }
    template <class W>
    W* find(const char* name) const {
        for (W* w : page->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(page.get())) return w;
        return nullptr;
    }
    ScratchDir files;
    ScratchDir previews;
    std::unique_ptr<ToolPage> page;
    std::vector<Path> revealed, opened;
    int picks = 0;
};

TEST(FilePage, ABatchShowsEachFilesStatusStopsAndTotalsItsSaving) {
    FilePageFixture f;
    static QuarterTool tool;
    std::vector<Path> five;
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        five.push_back(f.files.write(n, std::string(1000, n[0])));
    f.model.setFiles(five);
    f.open(tool);
    EXPECT_EQ(f.page->runButtonTitle(), "Run on 5 files");
    tool.gate.restart(2);
    QTest::mouseClick(f.page->button("Run on 5 files"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return tool.gate.started() == 3 && f.status(five[2]) &&
               f.status(five[2])->kind == K::running;
    }));
    EXPECT_EQ(f.subtitle(), "Processing 3 of 5\u2026");
    EXPECT_EQ(f.page->runButtonTitle(), "Stop");
    auto* list = f.find<FileListView>("fileList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->files()->files(), five);
    EXPECT_EQ(FileStatusBadge::text(five[0], *f.status(five[0])),
              SizeDelta::text(five[0], f.files / "a-quarter.txt"));
    EXPECT_TRUE(FileStatusBadge::text(five[0], *f.status(five[0])).endsWith("\u221275%"));
    EXPECT_EQ(FileStatusBadge::text(five[2], *f.status(five[2])), "Working\u2026");
    EXPECT_EQ(FileStatusBadge::text(five[3], *f.status(five[3])), "Waiting");
    // The rows are tinted by status: green behind a saved file, blue behind the running one.
    const QImage rows = list->grab().toImage();
    auto tintOf = [&](int row) {
        return rows.pixelColor(8 * rows.devicePixelRatio(),
                               (row * 60 + 30) * rows.devicePixelRatio());
    };
    EXPECT_GT(tintOf(0).green(), tintOf(0).red()) << tintOf(0).name().toStdString();
    EXPECT_GT(tintOf(2).blue(), tintOf(2).red()) << tintOf(2).name().toStdString();
    EXPECT_NE(tintOf(0), tintOf(3));
    toolPageShot(f.page.get(), "batch-running");

    QTest::mouseClick(f.page->button("Stop"), Qt::LeftButton);
    EXPECT_EQ(f.subtitle(), "2 of 5 saved next to the originals");
    EXPECT_EQ(f.status(five[2])->kind, K::queued);
    // The file in flight still lands; no further file starts.
    tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return f.status(five[2])->kind == K::done; }));
    EXPECT_EQ(f.subtitle(), "3 of 5 saved next to the originals");
    EXPECT_EQ(tool.gate.started(), 3);
    EXPECT_EQ(f.page->batchSection()->pillText(), "Saved 75%");
    auto* gallery = f.find<ResultGalleryView>("resultGallery");
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->results()->rowCount(), 3);
    ASSERT_TRUE(f.page->button("Show in Files"));
    QTest::mouseClick(f.page->button("Show in Files"), Qt::LeftButton);
    EXPECT_EQ(f.revealed, (std::vector<Path>{f.files / "a-quarter.txt", f.files / "b-quarter.txt",
                                             f.files / "c-quarter.txt"}));

    // A file that fails shows its message on its row, and the batch goes on.
    const Path bad = f.files.write("fail.txt", "x");
    f.model.setFiles({five[0], bad, five[1]});
    EXPECT_TRUE(f.page->batch().order().empty());  // a changed list forgets the batch
    QTest::mouseClick(f.page->button("Run on 3 files"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !f.page->batch().active() && f.page->batch().finished() == 3; }));
    EXPECT_EQ(f.subtitle(), "2 of 3 saved next to the originals \u00B7 1 failed");
    list = f.find<FileListView>("fileList");
    EXPECT_EQ(list->files()->data(list->files()->index(1), Qt::ToolTipRole).toString(),
              "fail.txt: This file is damaged.");
    // The row names the file already: its badge says only what went wrong.
    EXPECT_EQ(FileStatusBadge::text(bad, *f.status(bad)), "This file is damaged.");
    EXPECT_EQ(f.status(five[1])->kind, K::done);
    // The bar counts the failure and ends in red rather than all green.
    auto* bar = f.find<WorkingBar>("workingBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->label(), "3 / 3 \u00B7 1 failed");
    const QImage drawn = bar->grab().toImage();
    const QColor end = drawn.pixelColor(
        // Within the last third of the track, which ends before the label.
        QPoint(static_cast<int>(0.8 * (bar->width() - 160) * drawn.devicePixelRatio()),
               static_cast<int>(bar->height() / 2 * drawn.devicePixelRatio())));
    EXPECT_GT(end.red(), end.green()) << end.name().toStdString();
    toolPageShot(f.page.get(), "batch-one-failed");
}

TEST(FilePage, ANewBatchStartedWhileTheOldFileFinishesNeverShowsTheOldOutcome) {
    FilePageFixture f;
    static QuarterTool tool;
    const Path a = f.files.write("a.txt", "aaaa"), b = f.files.write("b.txt", "bbbb");
    f.model.setFiles({a, b});
    f.open(tool);
    {
        std::lock_guard lock(tool.m);
        tool.failCalls = {0};
    }
    tool.gate.restart(0);
    QTest::mouseClick(f.page->button("Run on 2 files"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool.gate.started() == 1; }));
    QTest::mouseClick(f.page->button("Stop"), Qt::LeftButton);
    QTest::mouseClick(f.page->button("Run on 2 files"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tool.gate.started() == 2; }));
    tool.gate.release(0);  // the old call ends in "Old outcome"
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.status(a)->kind, K::running);
    EXPECT_EQ(f.subtitle(), "Processing 1 of 2\u2026");
    EXPECT_EQ(f.page->runButtonTitle(), "Stop");
    tool.gate.allow();
    ASSERT_TRUE(waitUntil([&] { return !f.page->batch().active(); }));
    EXPECT_EQ(f.subtitle(), "2 of 2 saved next to the originals");
    {
        std::lock_guard lock(tool.m);
        tool.failCalls.clear();
    }
}

TEST(FilePage, DropsAddFilesOnceAndListWhatTheToolCannotOpen) {
    FilePageFixture f;
    static GreyTool tool("testgrey");
    const Path a = noisyPng(f.files, "a.png", 64, 48, QColor("#3B82F6"));
    const Path b = noisyPng(f.files, "b.png", 48, 64, QColor("#F59E0B"));
    const Path c = noisyPng(f.files, "c.png", 64, 64, QColor("#10B981"));
    const Path left = f.files.write("left.txt", "from another tool");
    f.model.setFiles({a, left});
    f.open(tool);
    f.drop({f.url(b), f.url(a), QUrl(QStringLiteral("https://example.com/x.png")), f.url(c)});
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a, left, b, c}));
    EXPECT_EQ(f.page->acceptedFiles(), (std::vector<Path>{a, b, c}));
    // The sizes read once when the files came are those on the disk.
    EXPECT_EQ(f.page->inputCard()->subtitle(), FileSummary::text({a, b, c}));
    const Path lowerB = f.files.write("b.txt"), upperA = f.files.write("A.txt"),
               lowerA = f.files.write("a.txt");
    f.drop({f.url(lowerB), f.url(upperA), f.url(lowerA)});
    f.drop({f.url(lowerA)});
    EXPECT_EQ(f.page->skipped(), (std::vector<Path>{upperA, lowerA, lowerB}));
    auto* unsupported = f.find<FileListView>("unsupportedList");
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported->files()->files(), (std::vector<Path>{upperA, lowerA, lowerB, left}));
    auto* title = f.find<QLabel>("unsupportedTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Skipped \u2014 Test grey can\u2019t open these 4 files");
    EXPECT_EQ(unsupported->files()->note(), "Not supported here");
    // A drag carrying files lights up the add-more row.
    {
        QMimeData data;
        data.setUrls({f.url(c)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(f.page.get(), &enter);
        auto* more = f.find<DropTarget>("addMore");
        ASSERT_TRUE(more);
        EXPECT_EQ(more->title(), "Release to add");
        QDragLeaveEvent leave;
        QApplication::sendEvent(f.page.get(), &leave);
        EXPECT_EQ(more->title(), "Drop more images here");
    }
    ASSERT_TRUE(waitUntil(
        [&] { return !f.find<FileListView>("fileList")->files()->entry(0).meta.isEmpty(); }));
    waitUntil([&] { return f.find<FileListView>("fileList")->files()->entry(2).arrived; });
    f.page->resize(900, 820);  // stacked: the rows show their descriptions
    QCoreApplication::processEvents();
    toolPageShot(f.page.get(), "files-with-unsupported");
    QTest::mouseClick(f.page->button("Dismiss"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->skipped().empty());
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a, b, c}));
    EXPECT_FALSE(f.find<FileListView>("unsupportedList"));
    // Removing a row takes it off the list and leaves the file where it is.
    auto* list = f.find<FileListView>("fileList");
    ASSERT_TRUE(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->removeRect(1).center());
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a, c}));
    EXPECT_TRUE(fs::exists(b));
}

// A thousand images and three texts dropped at once: the images listed in drop order in a view
// ten rows high that scrolls, the texts apart and sorted; nothing on the page grows with the list.
TEST(FilePage, AThousandFilesListInAViewOfTenRowsWithTheUnsupportedApart) {
    FilePageFixture f;
    static GreyTool tool("testgrey");
    std::vector<QUrl> urls;
    std::vector<Path> images;
    for (int i = 0; i < 1000; ++i) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        const Path file = f.files / ("photo-" + std::to_string(i) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        images.push_back(file);
        urls.push_back(f.url(file));
        if (i == 500) {
            for (const char* name : {"notes.txt", "Draft.txt", "b.txt"})
                urls.push_back(f.url(f.files.write(name)));
        }
    }
    urls.push_back(f.url(images[3]));  // offered twice, listed once
    f.open(tool, {1200, 1260});
    f.drop(urls);
    EXPECT_EQ(f.page->acceptedFiles(), images);
    auto* list = f.find<FileListView>("fileList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 1000);
    EXPECT_EQ(list->height(), 600);
    EXPECT_LT(f.page->inputCard()->height(), 1100);
    auto* unsupported = f.find<FileListView>("unsupportedList");
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported->files()->files(),
              (std::vector<Path>{f.files / "Draft.txt", f.files / "b.txt", f.files / "notes.txt"}));
    EXPECT_EQ(f.find<QLabel>("unsupportedTitle")->text(),
              "Skipped \u2014 Test grey can\u2019t open these 3 files");
    EXPECT_EQ(f.page->runButtonTitle(), "Run on 1000 files");
    // Every visible row with its picture and description.
    auto rowsArrived = [&](int first, int end) {
        return waitUntil([&] {
            for (int row = first; row < end; ++row) {
                if (!list->files()->entry(row).arrived) return false;
            }
            return true;
        });
    };
    ASSERT_TRUE(rowsArrived(0, 10));
    QCoreApplication::processEvents();
    toolPageShot(f.page.get(), "thousand-files");
    // The last rows, scrolled to.
    list->scrollToBottom();
    ASSERT_TRUE(rowsArrived(990, 1000));
    QCoreApplication::processEvents();
    toolPageShot(f.page.get(), "thousand-files-end");
}

// A second drop while the first one's files are still being looked at: the page takes both in
// drop order, in one change of the list, and the first answer is not taken on its own.
TEST(FilePage, ADropMadeWhileAnEarlierOneIsReadTakesBothInOrder) {
    FilePageFixture f;
    static GreyTool tool("testgrey");
    std::vector<Path> first, second;
    std::vector<QUrl> firstUrls, secondUrls;
    for (int i = 0; i < 40; ++i) {
        first.push_back(noisyPng(f.files, "first-" + std::to_string(i) + ".png", 4, 4, Qt::red));
        firstUrls.push_back(f.url(first.back()));
    }
    for (int i = 0; i < 3; ++i) {
        second.push_back(noisyPng(f.files, "second-" + std::to_string(i) + ".png", 4, 4, Qt::blue));
        secondUrls.push_back(f.url(second.back()));
    }
    secondUrls.push_back(f.url(first[0]));  // already offered: listed once
    const Path notes = f.files.write("notes.txt", "words");
    secondUrls.push_back(f.url(notes));
    f.open(tool);
    int changes = 0;
    QObject::connect(&f.model, &ToolboxModel::filesChanged, [&changes] { ++changes; });
    f.send(firstUrls);
    f.send(secondUrls);  // no event in between: the first answer cannot have been taken
    EXPECT_TRUE(f.page->addingFiles());
    ASSERT_TRUE(waitUntil([&] { return !f.page->addingFiles(); }));
    QCoreApplication::processEvents();
    std::vector<Path> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(f.model.files(), both);
    EXPECT_EQ(f.page->skipped(), std::vector<Path>{notes});
    EXPECT_EQ(changes, 1);
    // Files already looked at are taken at once.
    f.send({f.url(second[1])});
    EXPECT_FALSE(f.page->addingFiles());
    EXPECT_EQ(f.model.files(), both);
}

// The list's scroll bar draws its track from a picture kept per size: the same pixels as the
// style's own, wherever the slider is and however often it is drawn.
TEST(FilePage, AScrollTrackDrawnFromItsPictureLooksAsTheStyleDrawsIt) {
    ensureApp();
    for (const auto& [size, orientation] :
         {std::pair{QSize(14, 600), Qt::Vertical}, std::pair{QSize(300, 14), Qt::Horizontal}}) {
        QScrollBar plain(orientation), cached(orientation);
        cacheScrollTrack(&cached);
        for (QScrollBar* bar : {&plain, &cached}) {
            bar->setRange(0, 59400);
            bar->setPageStep(600);
            bar->resize(size);
        }
        for (int value : {0, 30000, 59400, 120}) {
            plain.setValue(value);
            cached.setValue(value);
            EXPECT_EQ(cached.grab().toImage(), plain.grab().toImage()) << value;
        }
    }
}

TEST(FilePage, AFolderNamedLikeAnImageIsListedApartFromTheImages) {
    FilePageFixture f;
    static GreyTool tool("testgrey");
    const Path a = noisyPng(f.files, "a.png", 16, 16, QColor("#3B82F6"));
    const Path folder = f.files / "shots.png";
    fs::create_directory(folder);
    const Path b = noisyPng(f.files, "b.png", 16, 16, QColor("#F59E0B"));
    f.open(tool);
    // The folder comes between two images: the image after it is still one.
    f.drop({f.url(a), f.url(folder), f.url(b)});
    EXPECT_EQ(f.page->acceptedFiles(), (std::vector<Path>{a, b}));
    EXPECT_EQ(f.page->skipped(), (std::vector<Path>{folder}));
    EXPECT_EQ(f.page->inputCard()->subtitle().value_or(QString()).left(8), "2 images");
    // A list set from elsewhere is sorted out the same way.
    const Path c = noisyPng(f.files, "c.png", 16, 16, QColor("#10B981"));
    f.model.setFiles({folder, c, a});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.page->acceptedFiles(), (std::vector<Path>{c, a}));
}

// A file tool with a mode that reads no file, as the font tool's list of installed families.
class ListingTool : public Tool, public ModesWithoutInput {
  public:
    ListingTool()
        : Tool({.id = "testlisting",
                .title = "Test listing",
                .category = ToolCategory::files,
                .summary = "Inspects a file or lists what is installed.",
                .modes = {{"inspect", "Inspect file"}, {"installed", "Installed"}},
                .inputKind = InputKind::files({FileType::item()}, false)}) {}
    bool takesNoInput(const std::string& mode) const override { return mode == "installed"; }
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params&,
                       const ToolContext&) const override {
        if (input.kind() == ToolInput::Kind::files) return ToolResult::makeText("one file");
        return ToolResult::makeText(mode == "installed" ? "installed list" : "no file");
    }
};

TEST(FilePage, AModeThatReadsNoFileRunsWithoutAskingForOne) {
    FilePageFixture f;
    static ListingTool tool;
    f.model.setMode("testlisting", "installed");
    f.open(tool);
    EXPECT_EQ(f.page->runButtonTitle(), "Run");
    ASSERT_TRUE(f.page->button("Run"));
    QTest::mouseClick(f.page->button("Run"), Qt::LeftButton);
    EXPECT_EQ(f.picks, 0);
    ASSERT_TRUE(waitUntil([&] { return shownOutput(*f.page) == "installed list"; }))
        << shownOutput(*f.page).toStdString();

    // The other mode still needs its file, and asks for one.
    f.page.reset();
    f.model.setMode("testlisting", "inspect");
    f.open(tool);
    EXPECT_EQ(f.page->runButtonTitle(), "Add files to run");
    QTest::mouseClick(f.page->button("Add files to run"), Qt::LeftButton);
    EXPECT_EQ(f.picks, 1);
}

TEST(FilePage, CtrlOAddsFilesWhereverTheFocusIsOnThePage) {
    FilePageFixture f;
    static QuarterTool tool;
    f.open(tool);
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    // Nothing on a file page takes the focus by itself: the empty drop target, then the list.
    for (bool listed : {false, true}) {
        if (listed) f.drop({f.url(f.files.write("a.txt", "words"))});
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        const int before = f.picks;
        QTest::keyClick(f.page.get(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(f.picks, before + 1) << listed;
    }
}

TEST(FilePage, AFinishedImageBatchShowsItsGallery) {
    FilePageFixture f;
    static GreyTool tool("testgrey");
    std::vector<Path> images;
    const char* tints[] = {"#3B82F6", "#F59E0B", "#10B981", "#EF4444"};
    for (int i = 0; i < 4; ++i)
        images.push_back(
            noisyPng(f.files, "photo-" + std::to_string(i + 1) + ".png", 96, 72, QColor(tints[i])));
    f.model.setFiles(images);
    f.open(tool, {1200, 900});
    QTest::mouseClick(f.page->button("Run on 4 files"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f.page->batch().active(); }));
    EXPECT_EQ(f.subtitle(), "4 of 4 saved next to the originals");
    auto* gallery = f.find<ResultGalleryView>("resultGallery");
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->results()->rowCount(), 4);
    EXPECT_GE(gallery->cell().width(), ResultGalleryView::minColumn);
    EXPECT_TRUE(f.page->batchSection()->pillText().startsWith("Saved "));
    waitUntil([&] { return gallery->results()->entry(3).arrived; });
    QCoreApplication::processEvents();
    toolPageShot(f.page.get(), "batch-finished-gallery");
    // A double click on a tile opens its file.
    QTest::mouseDClick(gallery->viewport(), Qt::LeftButton, {},
                       gallery->visualRect(gallery->results()->index(1)).center());
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0], gallery->results()->items()[1].second);
}

TEST(FilePage, ALivePreviewComparesBeforeAndAfter) {
    FilePageFixture f;
    static GreyTool tool("imgconvert", true);
    const Path photo = noisyPng(f.files, "photo.png", 480, 320, QColor("#3B82F6"));
    f.model.setFiles({photo});
    f.open(tool, {1200, 900});
    EXPECT_EQ(f.page->runButtonTitle(), "Save 1 file");
    ASSERT_TRUE(f.page->previewCard());
    EXPECT_EQ(f.page->previewSubtitle(),
              "Updates as you change settings \u2014 drag to compare photo.png");
    EXPECT_EQ(f.page->preview().state().kind, PreviewRunner::State::Kind::working);
    EXPECT_TRUE(f.find<QWidget>("previewWorking"));
    EXPECT_TRUE(f.find<QWidget>("previewPlaceholder"));
    auto settle = [&] {
        f.clock.fire();
        return waitUntil(
            [&] { return f.page->preview().state().kind != PreviewRunner::State::Kind::working; });
    };
    ASSERT_TRUE(settle());
    ASSERT_EQ(f.page->preview().state().kind, PreviewRunner::State::Kind::ready)
        << f.page->preview().state().message.toStdString();
    EXPECT_FALSE(f.find<QWidget>("previewWorking"));
    auto pill = [&] { return f.find<results::Pill>("sizePill"); };
    ASSERT_TRUE(pill());
    EXPECT_EQ(pill()->text(), "\u221250%");
    EXPECT_EQ(pill()->color(), design::Token::green);
    EXPECT_FALSE(f.find<QWidget>("sizeWarning"));
    auto* compare = f.find<BeforeAfter>("beforeAfter");
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->height(), 460);  // side by side
    ASSERT_TRUE(waitUntil([&] { return compare->hasPictures(); }));
    toolPageShot(f.page.get(), "preview-before-after");

    // Dragging past either edge clamps the divider; a click moves it without a drag.
    auto send = [&](QEvent::Type type, double x) {
        QMouseEvent e(type, QPointF(x, compare->height() / 2.0),
                      compare->mapToGlobal(QPointF(x, compare->height() / 2.0)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(compare, &e);
    };
    send(QEvent::MouseButtonPress, compare->width() / 4.0);
    EXPECT_NEAR(compare->split(), 0.25, 0.01);
    send(QEvent::MouseMove, -80);
    EXPECT_EQ(compare->split(), 0.0);
    send(QEvent::MouseMove, compare->width() + 120);
    EXPECT_EQ(compare->split(), 1.0);
    send(QEvent::MouseButtonRelease, compare->width() + 120);

    // Bigger than the original: a grey "+" pill and, for this tool, the warning.
    struct Case {
        const char* percent;
        const char* pill;
        bool warning;
    };
    for (const Case& c : {Case{"150", "+50%", true}, Case{"100", "\u00B10%", false}}) {
        f.model.setValue(tool, tool.parameters()[0], c.percent);
        EXPECT_EQ(f.page->preview().state().kind, PreviewRunner::State::Kind::working);
        EXPECT_TRUE(f.find<QWidget>("previewWorking")) << c.percent;
        ASSERT_TRUE(settle());
        ASSERT_TRUE(pill()) << c.percent;
        EXPECT_EQ(pill()->text(), c.pill);
        EXPECT_EQ(pill()->color(), design::Token::gray900);
        EXPECT_EQ(f.find<QWidget>("sizeWarning") != nullptr, c.warning) << c.percent;
    }
    // Stacked, the comparison is 320 high; more files get the same settings.
    const Path second = noisyPng(f.files, "second.png", 40, 40, QColor("#F59E0B"));
    const Path third = noisyPng(f.files, "third.png", 40, 40, QColor("#10B981"));
    f.model.setFiles({photo, second, third});
    EXPECT_EQ(f.page->previewSubtitle(),
              "Updates as you change settings \u2014 drag to compare photo.png \u00B7 the other 2 "
              "get the same settings");
    f.page->resize(900, 900);
    QCoreApplication::processEvents();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(f.find<BeforeAfter>("beforeAfter"));
    EXPECT_EQ(f.find<BeforeAfter>("beforeAfter")->height(), 320);
    EXPECT_EQ(f.page->runButtonTitle(), "Save 3 files");
}

// Two one-page PDFs drawn here: one of text, one that is a single picture of a page.
std::vector<Path> writePdfs(const ScratchDir& dir) {
    const Path text = dir / "text.pdf", scan = dir / "scan.pdf";
    {
        QPdfWriter writer(QString::fromStdString(text.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        for (int line = 0; line < 12; ++line)
            p.drawText(400, 600 + line * 500, QStringLiteral("Quarterly notes, line %1").arg(line));
    }
    {
        QImage page(620, 877, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter ink(&page);
        ink.fillRect(60, 80, 500, 120, QColor("#1D4ED8"));
        ink.fillRect(60, 260, 500, 500, QColor("#F59E0B"));
        ink.end();
        QPdfWriter writer(QString::fromStdString(scan.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.drawImage(QRect(0, 0, writer.width(), writer.height()), page);
    }
    return {text, scan};
}

// A PDF's preview and its file row show its first page, for a text PDF and a scanned one alike.
TEST(FilePage, ACompressedPdfPreviewAndRowShowTheFirstPage) {
    const Tool* compress = ToolRegistry::tool("pdfcompress");
    ASSERT_TRUE(compress);
    FilePageFixture f;
    for (const Path& pdf : writePdfs(f.files)) {
        f.page.reset();
        f.model.setFiles({pdf});
        f.open(*compress, {1200, 900});
        ASSERT_TRUE(f.page->previewCard());
        f.clock.fire();
        ASSERT_TRUE(waitUntil(
            [&] { return f.page->preview().state().kind != PreviewRunner::State::Kind::working; },
            60000));
        ASSERT_EQ(f.page->preview().state().kind, PreviewRunner::State::Kind::ready)
            << f.page->preview().state().message.toStdString();
        auto* compare = f.find<BeforeAfter>("beforeAfter");
        ASSERT_TRUE(compare);
        EXPECT_TRUE(waitUntil([&] { return compare->hasPictures(); }, 60000)) << pdf;
        auto* list = f.find<FileListView>("fileList");
        ASSERT_TRUE(list);
        EXPECT_TRUE(waitUntil([&] { return list->files()->entry(0).arrived; }, 60000));
        const QImage row = list->files()->entry(0).picture;
        ASSERT_FALSE(row.isNull()) << pdf;
        // The page itself: white paper, not a symbol drawn on the row's grey.
        EXPECT_GE(row.pixelColor(row.width() / 2, 2).lightness(), 240) << pdf;
        const std::string name = "preview-pdf-" + pdf.stem().string();
        toolPageShot(f.page.get(), name.c_str());
        // As the desktop's switch to dark does: every part takes its dark colours.
        design::Palette::force(f.page.get(), design::Appearance::dark);
        design::refreshAppearance(f.page.get());
        toolPageShot(f.page.get(), (name + "-dark").c_str());
    }
}

TEST(FilePage, SizeWordsAndSavings) {
    ensureApp();
    ScratchDir dir;
    const Path source = dir.write("in.bin", std::string(1000, 'x'));
    struct Case {
        std::size_t bytes;
        const char* ends;
    };
    for (const Case& c : {Case{1000, "\u00B10%"}, Case{1004, "\u00B10%"}, Case{995, "\u22121%"},
                          Case{1005, "+1%"}}) {
        const Path out = dir.write("out-" + std::to_string(c.bytes), std::string(c.bytes, 'y'));
        EXPECT_TRUE(SizeDelta::text(source, out).endsWith(QString::fromUtf8(c.ends)))
            << c.bytes << " " << SizeDelta::text(source, out).toStdString();
    }
    // A missing or empty source: the result's size alone.
    const Path out = dir.write("out", std::string(10, 'y'));
    EXPECT_EQ(SizeDelta::text(dir / "missing", out), SizeDelta::text(dir.write("empty", ""), out));
    EXPECT_FALSE(SizeDelta::text(dir / "missing", out).contains(u'\u2192'));
    EXPECT_EQ(BatchSection::saving(10'000'000, 2'500'000),
              std::make_pair(QString("Saved 75%"), true));
    EXPECT_EQ(BatchSection::saving(100, 100), std::make_pair(QString("Same size"), false));
    EXPECT_EQ(BatchSection::saving(100, 112), std::make_pair(QString("+12%"), false));
    EXPECT_EQ(BatchSection::saving(0, 112).first, QString());
    BatchRunner::Status running = BatchRunner::Status::running(0.5);
    EXPECT_EQ(FileStatusBadge::text(source, running), "50%");
}

}  // namespace
}  // namespace quorvant::app
