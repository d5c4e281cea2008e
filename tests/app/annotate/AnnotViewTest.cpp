// The annotation editor's real window offscreen: drags, clicks and keys make marks; pixelate,
// crop and undo; Copy and Save…; opening files and captures; a picture of every mark kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <fstream>

#include "AnnotTestSupport.hpp"
#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/annotate/EditorWindows.hpp"
#include "app/windows/BuiltInWindows.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"
#include "platform/dirs/Dirs.hpp"
#include "tools/computer/ScreenGrab.hpp"

namespace quorvant::app::annotate {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::gradientImage;
using quorvant::testing::ManualClock;
using quorvant::testing::ScratchDir;

// An editor set up as a person would find it: a 1200 × 800 PNG opened from a file on a screen
// large enough to show it at about its own size.
struct Editor {
    // Members are destroyed in reverse order, so the windows go first and this folder last: the
    // files a test opened outlive the editors that show them.
    ScratchDir dir;
    // The view schedules its delayed work on this clock, so a delay ends when a test calls fire(),
    // without real waiting.
    ManualClock clock;
    std::vector<QString> toasts;
    // The answer the save question will get. Empty means the person cancelled; a test that wants a
    // file written sets it before saving.
    std::optional<Path> saveAs;
    QString proposedName, proposedFolder;
    // Declared last so that it is destroyed first: the sinks given to it capture `this` and write
    // into the members above.
    std::unique_ptr<EditorWindows> windows;

    Editor() {
        ensureApp();
        EditorWindowSinks sinks;
        // The frame is roomier than the 1248 × 896 window expected for a 1200 × 800 picture, so
        // the screen does not limit the window's size.
        sinks.visibleFrame = [] { return QRect(0, 0, 2000, 1400); };
        sinks.view.scheduler = clock.scheduler();
        sinks.view.toast = [this](const QString& message) { toasts.push_back(message); };
        // Takes the place of the save dialog. It records what the editor proposed and returns at
        // once, so no modal dialog holds up the test.
        sinks.view.askSavePath = [this](const QString& name, const QString& folder) {
            proposedName = name;
            proposedFolder = folder;
            return saveAs;
        };
        windows = std::make_unique<EditorWindows>(std::move(sinks));
    }

    // Opens `file` and waits until it has settled.
    void open(const Path& file) {
        bool settled = false;
        // Set before open() so that settling is noticed even if it happens during the call. A
        // refused file must settle too, or the wait below would run its full 20 seconds and fail.
        windows->onSettled = [&] { settled = true; };
        windows->open(file);
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, 20000));
        // The callback refers to the local `settled`, so it has to go before this method returns.
        windows->onSettled = nullptr;
    }

    // The last window in the list, which is the latest one opened. The helpers below all go
    // through it, so they need at least one open window; tests assert the count first.
    EditorWindow* window() const { return windows->windows().back(); }
    AnnotationEditorView* view() const { return window()->view(); }
    EditorModel& model() const { return window()->model(); }
    QWidget* canvas() const { return view()->canvas(); }

    // Turns a picture pixel into a canvas point: the fit's origin plus scale times pixel, rounded
    // to a whole point. The fit is worked out anew on each call because a crop changes the model's
    // size. Rounding can move the place by up to half a point each way, so positions read back
    // from the model need a tolerance.
    QPoint at(QPointF pixel) const {
        const CanvasFit fit = fitCanvas(QSizeF(canvas()->size()), model().size());
        return (fit.origin + fit.scale * pixel).toPoint();
    }
    // Works in canvas points, for tests where the length in points matters. The stop halfway gives
    // the canvas two moves, and the release repeats the last position; the pen's point count below
    // depends on this sequence.
    void dragPoints(QPoint from, QPoint to) const {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas(), (from + to) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }
    void drag(QPointF from, QPointF to) const { dragPoints(at(from), at(to)); }
    void click(QPointF pixel) const { QTest::mouseClick(canvas(), Qt::LeftButton, {}, at(pixel)); }
    // Sends the key straight to the canvas, whichever widget has the focus.
    void key(char c) const { QTest::keyClick(canvas(), c); }
};

// QImage::save picks the format from the file name's suffix, so `name` has to end in .png to give
// a PNG. The file lives in the caller's scratch folder.
Path pngFile(const ScratchDir& dir, const std::string& name, int width, int height) {
    const Path file = dir / name;
    EXPECT_TRUE(gradientImage(width, height).save(QString::fromStdString(file.string())));
    return file;
}

TEST(AnnotViewTest, DragsClicksAndKeysMakeEveryMark) {
    Editor e;
    e.open(pngFile(e.dir, "shot.png", 1200, 800));
    ASSERT_EQ(e.windows->windows().size(), 1u);
    EXPECT_EQ(e.window()->windowTitle(), QStringLiteral("shot.png[*] \u2014 annotation editor"));
    // The window is 48 wider and 96 higher than the picture: 1200 + 48 and 800 + 96.
    EXPECT_EQ(e.window()->size(), QSize(1248, 896));

    struct Shape {
        char key;
        MarkKind kind;
    };
    // Each shape gets its own column, 150 pixels wide with 50 between: 100 to 250, then 300 to
    // 450, up to 900 to 1050 for the pen.
    double left = 100;
    for (const Shape& s :
         {Shape{'a', MarkKind::arrow}, Shape{'r', MarkKind::rect}, Shape{'o', MarkKind::ellipse},
          Shape{'h', MarkKind::highlight}, Shape{'p', MarkKind::pen}}) {
        e.key(s.key);
        const std::size_t before = e.model().marks().size();
        e.drag({left, 300}, {left + 150, 450});
        left += 200;
        ASSERT_EQ(e.model().marks().size(), before + 1) << s.key;
        EXPECT_EQ(e.model().marks().back().kind, s.kind);
        EXPECT_EQ(e.model().marks().back().color, EditorModel::colors()[0]);
        // The release has turned the draft into a mark; a draft left here would mean the drag was
        // still open.
        EXPECT_FALSE(e.model().draft().has_value());
    }
    const Mark& pen = e.model().marks().back();
    // The press (start and current), the two moves, and the release where the last move was.
    EXPECT_EQ(pen.points.size(), 5u);
    const double unit = 800.0 / 220;  // the stroke unit of 1200 × 800
    // An arrow is one unit wide, about 3.64 pixels here. The counter and text sizes further down
    // are multiples of the same unit: 8 × 3.64 ≈ 29.1 and 6 × 3.64 ≈ 21.8.
    EXPECT_NEAR(e.model().marks()[0].width, unit, 1e-9);

    // A drag of 2 points leaves nothing, one of 4 leaves an arrow.
    e.key('a');
    const std::size_t before = e.model().marks().size();
    // The offset is added after at(), so the drag is exactly 2 canvas points long whatever the
    // scale. Going through picture pixels could round it to another length.
    e.dragPoints(e.at({500, 500}), e.at({500, 500}) + QPoint(2, 0));
    EXPECT_EQ(e.model().marks().size(), before);
    e.dragPoints(e.at({500, 500}), e.at({500, 500}) + QPoint(4, 0));
    EXPECT_EQ(e.model().marks().size(), before + 1);
    // Takes back the 4-point arrow, so that the picture saved at the end does not show it.
    e.model().undo();

    // Steps 1, 2, 3; Shift-N and Ctrl+N change nothing.
    e.key('r');
    QTest::keyClick(e.canvas(), Qt::Key_N, Qt::ShiftModifier);
    QTest::keyClick(e.canvas(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(e.model().tool(), EditTool::rect);
    e.key('n');
    EXPECT_EQ(e.model().tool(), EditTool::counter);
    for (double x : {600.0, 700.0, 800.0}) e.click({x, 150});
    std::vector<std::int64_t> numbers;
    for (const Mark& m : e.model().marks())
        if (m.kind == MarkKind::counter) numbers.push_back(m.number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_NEAR(e.model().marks().back().size(), 8 * unit, 1e-9);

    // Text: a click opens the field; "a" types there instead of picking the arrow.
    e.key('t');
    e.click({600, 650});
    // Stops the test here if no field opened, since all the typing that follows depends on it.
    ASSERT_TRUE(e.model().editingText().has_value());
    QLineEdit* field = e.view()->textField();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Text"));
    // The key goes to the canvas, not to the field, while a text is being edited. The tool must
    // stay as it is, and the text committed below is "Hello" with no "a" in front.
    e.key('a');
    EXPECT_EQ(e.model().tool(), EditTool::text);
    QTest::keyClicks(field, QStringLiteral("Hello"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(e.model().editingText().has_value());
    EXPECT_FALSE(field->isVisible());
    ASSERT_EQ(e.model().marks().back().kind, MarkKind::text);
    EXPECT_EQ(e.model().marks().back().text, QStringLiteral("Hello"));
    EXPECT_NEAR(e.model().marks().back().size(), 6 * unit, 1e-9);
    // The click was rounded to a whole canvas point, so the text may start a little beside pixel
    // 600.
    EXPECT_NEAR(e.model().marks().back().at().x(), 600, 1.5);

    // A field of spaces is dropped without an undo step when the next click commits it.
    const std::size_t depth = e.model().undoDepth();
    e.click({100, 600});
    QTest::keyClicks(field, QStringLiteral("   "));
    // This one click does two things: it ends the blank field at (100, 600) and opens a new one at
    // (200, 600). That is why a text is still being edited two lines down while the undo depth has
    // not moved.
    e.click({200, 600});
    EXPECT_EQ(e.model().undoDepth(), depth);
    EXPECT_TRUE(e.model().editingText().has_value());
    // Closes the field that is still open. With a text being edited, the tool keys sent to the
    // canvas below would not change the tool.
    QTest::keyClick(field, Qt::Key_Return);

    // A wavy stroke in blue and a pixelated corner, for the picture.
    QTest::mouseClick(e.view()->colorButton(1), Qt::LeftButton);
    EXPECT_EQ(e.model().color(), EditorModel::colors()[1]);
    e.key('p');
    QTest::mousePress(e.canvas(), Qt::LeftButton, {}, e.at({150, 620}));
    // Zigzags from x = 170 to x = 470 in steps of 20, with odd steps at y = 580 and even ones at y
    // = 660.
    for (int k = 1; k <= 16; ++k)
        QTest::mouseMove(e.canvas(), e.at({150.0 + k * 20, k % 2 ? 580.0 : 660.0}));
    QTest::mouseRelease(e.canvas(), Qt::LeftButton, {}, e.at({470, 620}));
    EXPECT_EQ(e.model().marks().back().color, EditorModel::colors()[1]);
    e.key('b');
    e.drag({950, 600}, {1150, 760});

    // The picture a person would judge: every kind of mark on the editor.
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(
        e.window()->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/annotate-editor.png")));
}

TEST(AnnotViewTest, PixelateCropAndUndoFromTheCanvas) {
    Editor e;
    e.open(pngFile(e.dir, "shot.png", 1200, 800));
    ASSERT_EQ(e.windows->windows().size(), 1u);
    // QImage shares its pixels until one copy is written to, so this keeps the opened picture as
    // it was while the model's base changes.
    const QImage original = e.model().base();
    e.key('b');
    e.drag({100, 100}, {400, 300});
    // Pixelating changes the base picture itself, where the drawing tools add marks on top of it.
    EXPECT_NE(e.model().base(), original);
    EXPECT_FALSE(e.model().dragRect().has_value());
    e.drag({500, 500}, {501, 501});  // too small: nothing
    // One step from the pixelated area and none from the tiny drag. The two undos further down
    // count on this: one for the crop, one for the pixelation.
    EXPECT_EQ(e.model().undoDepth(), 1u);

    // The crop grows the dragged rectangle to whole pixels: find drags of whole points that
    // span 8 × 100 and 9 × 9 pixels that way.
    e.key('c');
    // This fit serves both drags below. The first is refused and leaves the picture at 1200 × 800,
    // so the fit still holds for the second.
    const CanvasFit fit = fitCanvas(QSizeF(e.canvas()->size()), e.model().size());
    const QPoint from = e.at({100, 100});
    // The inverse of at(): subtracts the origin `o` and divides by the scale, without rounding.
    const auto pixel = [&](int v, double o) { return (v - o) / fit.scale; };
    // Counts the whole pixels touched by a drag of `points` along one axis: the end rounded up
    // minus the start rounded down. At scale 1, a start at pixel 100 gives 108 − 100 = 8 for 8
    // points, but a start at 100.3 ends at 108.3 and gives 109 − 100 = 9.
    const auto span = [&](int points, bool across) {
        const double o = across ? fit.origin.x() : fit.origin.y();
        const int start = across ? from.x() : from.y();
        return static_cast<int>(std::ceil(pixel(start + points, o)) - std::floor(pixel(start, o)));
    };
    // Lengthens the drag point by point until it spans enough pixels. When one point covers more
    // than one pixel the span can jump past the wanted size, so the result is asserted before
    // dragging. A failed ASSERT returns from this lambda, not from the test.
    const auto drag = [&](int width, int height) {
        int dx = 1, dy = 1;
        while (span(dx, true) < width) ++dx;
        while (span(dy, false) < height) ++dy;
        ASSERT_EQ(span(dx, true), width);
        ASSERT_EQ(span(dy, false), height);
        e.dragPoints(from, from + QPoint(dx, dy));
    };
    // 8 pixels across is too narrow even though the height is ample, so the crop is refused. The 9
    // × 9 one after it is accepted, which puts the limit between 8 and 9 for a side.
    drag(8, 100);
    EXPECT_EQ(e.model().base().size(), QSize(1200, 800));
    drag(9, 9);
    EXPECT_EQ(e.model().base().size(), QSize(9, 9));
    // The crop is undone by the keyboard and the pixelation by the button, so both ways are tried.
    // After the second one the base must equal the opened picture again.
    QTest::keyClick(e.canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.model().base().size(), QSize(1200, 800));
    QTest::mouseClick(e.view()->undoButton(), Qt::LeftButton);
    EXPECT_EQ(e.model().base(), original);

    // The eraser: the progress indicator shows while the fill runs and goes when it has landed.
    e.key('e');
    EXPECT_FALSE(e.view()->busyIndicator()->isVisible());
    QTest::mousePress(e.canvas(), Qt::LeftButton, {}, e.at({300, 300}));
    QTest::mouseMove(e.canvas(), e.at({400, 320}));
    // One point from the press and one from the move. The release then empties the brush as it
    // hands the stroke over to the fill.
    EXPECT_EQ(e.model().brush().size(), 2u);
    QTest::mouseRelease(e.canvas(), Qt::LeftButton, {}, e.at({500, 340}));
    EXPECT_TRUE(e.model().brush().empty());
    // Checked straight after the release, before qWaitFor runs the event loop, to see the state
    // while the fill is under way.
    EXPECT_TRUE(e.model().busy());
    EXPECT_TRUE(e.view()->busyIndicator()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.model().busy(); }, 20000));
    EXPECT_FALSE(e.view()->busyIndicator()->isVisible());
    EXPECT_NE(e.model().base(), original);
}

TEST(AnnotViewTest, CopyPutsThePngWithoutTheDraftAndReadsCopiedForAMoment) {
    Editor e;
    e.open(pngFile(e.dir, "shot.png", 1200, 800));
    ASSERT_EQ(e.windows->windows().size(), 1u);
    e.drag({100, 100}, {300, 250});
    // Set by hand, because a finished drag leaves no draft behind. The box's left edge runs along
    // x = 600 from y = 400 to 600, so pixel (600, 500) would turn blue if the draft were copied
    // along.
    e.model().setDraft(Mark::box({600, 400, 200, 200}, Qt::blue, 12));
    // Emptied first, so that a picture left there earlier cannot pass for this copy.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(e.canvas(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    const QImage rendered = e.model().render();
    // QImage's comparison also fails when the formats differ, and a decoded PNG need not have the
    // renderer's format. Both sides are brought to ARGB32 so that the pixels decide.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32),
              rendered.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(copied.pixel(600, 500), gradientImage(1200, 800).pixel(600, 500));

    EXPECT_EQ(e.view()->copyButton()->text(), QStringLiteral("Copied"));
    // A single callback waits on the clock, with a delay of 1200. Firing it is what turns the
    // label back to "Copy".
    ASSERT_EQ(e.clock.pending.size(), 1u);
    EXPECT_EQ(e.clock.pending[0].first, 1200);
    e.clock.fire();
    EXPECT_EQ(e.view()->copyButton()->text(), QStringLiteral("Copy"));
}

// A screenshot has no file to save beside: its Save starts in the home folder, as "Edit a PDF…"
// does, wherever the program was started from.
TEST(AnnotViewTest, AScreenshotIsSavedFromTheHomeFolder) {
    Editor e;
    // Two different folders, so that proposing the working directory instead of the home folder
    // would be noticed.
    ScratchDir home, elsewhere;
    quorvant::testing::ScopedEnv homeEnv("HOME", home.path().string());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    e.windows->open(gradientImage(300, 200), std::nullopt);
    ASSERT_EQ(e.windows->windows().size(), 1u);
    QTest::mouseClick(e.view()->saveButton(), Qt::LeftButton);
    // The working directory belongs to the whole process. It is put back before the check and
    // before `elsewhere` goes away.
    std::filesystem::current_path(before);
    EXPECT_EQ(e.proposedFolder, QString::fromStdString(home.path().string()));
}

// The question before unsaved marks go says that the original file is never changed only where
// there is one: a screen capture has none.
TEST(AnnotViewTest, TheQuestionSpeaksOfAnOriginalFileOnlyWhereThereIsOne) {
    Editor e;
    const Path file = pngFile(e.dir, "shot.png", 400, 300);
    struct Case {
        const char* name;
        bool fromAFile;
        QString informative;
        // The question's title: which work it is about.
        QString title;
    };
    for (const Case& c :
         {Case{"opened from a file", true, QStringLiteral("The original file is never changed."),
               QStringLiteral("shot.png \u2014 annotation editor")},
          Case{"screen capture", false, QString(),
               QStringLiteral("Screenshot \u2014 annotation editor")}}) {
        if (c.fromAFile) {
            e.open(file);
        } else {
            e.windows->open(gradientImage(400, 300), std::nullopt);
        }
        // One window in each round, because the round before closed its own by answering
        // "Discard".
        ASSERT_EQ(e.windows->windows().size(), 1u) << c.name;
        e.drag({50, 50}, {200, 150});
        ASSERT_TRUE(e.model().unsaved()) << c.name;
        // The question is answered "Discard" once it shows.
        QString text, informative, title;
        // close() does not return while the modal question is open, so the answer has to come from
        // a timer running in the question's own event loop.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may tick before the question is up; it then tries again 20 ms later.
            if (!box) return;
            // Stopped before the click, so that no later tick answers a second time. The texts are
            // copied first as well, since the click closes the box.
            answer.stop();
            text = box->text();
            informative = box->informativeText();
            title = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Discard")) button->click();
        });
        answer.start();
        e.window()->close();
        // Ends the polling if no question came. The texts are then still empty and the check on
        // the title text below fails.
        answer.stop();
        EXPECT_EQ(text, QStringLiteral("Save changes to a copy?")) << c.name;
        EXPECT_EQ(informative, c.informative) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_TRUE(e.windows->windows().empty()) << c.name;
    }
}

TEST(AnnotViewTest, SaveWritesTheChosenTypeAndSaysWhenItCannot) {
    Editor e;
    e.open(pngFile(e.dir, "shot.png", 1200, 800));
    ASSERT_EQ(e.windows->windows().size(), 1u);
    e.drag({100, 100}, {300, 250});

    // Upper case and the long spelling, to show that the suffix is matched whatever its case.
    e.saveAs = e.dir / "shot-edited.JPEG";
    QTest::mouseClick(e.view()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(e.proposedName, QStringLiteral("shot-edited.png"));
    EXPECT_EQ(e.proposedFolder, QString::fromStdString(e.dir.path().string()));
    std::ifstream in(*e.saveAs, std::ios::binary);
    // Filled with zeros, so a file that was not written fails the checks too. FF D8 opens a JPEG,
    // where a PNG would begin with 89 50. The casts matter where char is signed: 0xFF would
    // otherwise compare as −1.
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
    EXPECT_TRUE(e.toasts.empty());

    // A folder we may not write into: a permission bit for an ordinary user, /proc for root.
    const Path locked = e.dir / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    // Permission bits do not hold root back, so under root the locked folder would accept the
    // file.
    const Path folder = ::geteuid() == 0 ? Path("/proc/self") : locked;
    e.saveAs = folder / "shot-edited.png";
    QTest::keyClick(e.canvas(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(e.toasts.size(), 1u);
    // Compares the beginning and leaves the reason after the colon open, since it depends on which
    // folder refused the file.
    EXPECT_TRUE(e.toasts[0].startsWith(QStringLiteral("Couldn\u2019t save shot-edited.png: ")))
        << e.toasts[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(*e.saveAs));
    // Nothing may remain of the failed attempt, not even a file under another name.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    ::chmod(locked.c_str(), 0755);

    // Cancelled: nothing written, nothing said.
    e.saveAs.reset();
    e.view()->save();
    EXPECT_EQ(e.toasts.size(), 1u);
}

TEST(AnnotWindowsTest, OpensFilesAsNewWindowsAndRefusesWhatItCannotRead) {
    Editor e;
    const Path file = pngFile(e.dir, "twice.png", 200, 100);
    // Opening the same file twice must give two separate windows, not bring the first one back.
    e.open(file);
    e.open(file);
    ASSERT_EQ(e.windows->windows().size(), 2u);
    EditorWindow* first = e.windows->windows()[0];
    EXPECT_NE(first, e.windows->windows()[1]);
    // Adding 48 and 96 to this small picture would give 248 × 196; the window has a larger least
    // size instead.
    EXPECT_EQ(first->size(), QSize(920, 460));
    first->close();
    ASSERT_EQ(e.windows->windows().size(), 1u);

    // The file is 33 bytes long but declares 10,000,000,000 pixels, about 40 GB at four bytes
    // each. It has to be refused without allocating that much.
    quorvant::testing::writePngHeader(e.dir / "huge.png", 100000, 100000);
    e.open(e.dir / "huge.png");
    e.open(e.dir.write("notes.txt", "not a picture"));
    EXPECT_EQ(e.windows->windows().size(), 1u);
    EXPECT_EQ(e.toasts, (std::vector<QString>{QStringLiteral("Couldn\u2019t open huge.png"),
                                              QStringLiteral("Couldn\u2019t open notes.txt")}));
}

TEST(AnnotWindowsTest, CaptureOpensAScreenshotAndNeverLeavesItsFile) {
    Editor e;
    std::vector<Path> files;
    struct Case {
        std::string writes;  // "" cancels, "png" a picture, anything else unreadable bytes
        std::size_t windows;
    };
    // The picture comes last, so its window is the one left open for the checks after the loop.
    for (const Case& c : {Case{"", 0}, Case{"garbage", 0}, Case{"png", 1}}) {
        ScreenPicker picker;
        // Receives the path to write to; false means the person cancelled. `c` is captured by
        // copy, while `files` is shared, to see afterwards what became of each path.
        picker.area = [&files, c](const Path& file, const ToolContext&) {
            files.push_back(file);
            if (c.writes.empty()) return false;
            if (c.writes == "png")
                return gradientImage(320, 200).save(QString::fromStdString(file.string()), "PNG");
            // The temporary stream is flushed and closed at the end of this statement, so the
            // bytes are on disk before the picker reports success.
            std::ofstream(file) << c.writes;
            return true;
        };
        ScreenGrab::setPicker(picker);
        bool settled = false;
        e.windows->onSettled = [&] { settled = true; };
        e.windows->capture();
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, 20000));
        EXPECT_EQ(e.windows->windows().size(), c.windows) << c.writes;
        ASSERT_FALSE(files.empty());
        EXPECT_FALSE(std::filesystem::exists(files.back())) << c.writes;
        EXPECT_EQ(files.back().parent_path(), dirs::temporary());
    }
    // The picker is shared by the whole process and the last one refers to the local `files`, so
    // it is cleared before this test ends.
    ScreenGrab::setPicker({});
    EXPECT_EQ(e.window()->windowTitle(), QStringLiteral("Screenshot[*] \u2014 annotation editor"));
    EXPECT_FALSE(e.model().sourceURL().has_value());
    // Neither the cancelled capture nor the unreadable one says anything, unlike an unreadable
    // file opened by name.
    EXPECT_TRUE(e.toasts.empty());
}

// The ways in that the program offers: the tray row, the window bridge and "--annotate".
TEST(AnnotWindowsTest, TheTrayRowTheBridgeAndTheLaunchFlagOpenEditors) {
    ensureApp();
    ScratchDir dir;
    // Points the settings at a folder inside the scratch directory, so the delegate does not pick
    // up those of the person running the tests.
    quorvant::testing::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    WindowModules::shared().provide(kAppAnnotateModule, quorvant_window_table_annotate());
    AppDelegate delegate;
    delegate.launch();
    // Launching alone does not create the editor; the first action that needs it does.
    EXPECT_EQ(delegate.window(kAppAnnotateModule, "editor"), nullptr);
    const auto entries = delegate.menuEntries();
    const auto found = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& m) {
        return m.action == "captureAnnotate";
    });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->title, QStringLiteral("Capture and annotate"));
    EXPECT_EQ(found->shortcut, QStringLiteral("Ctrl+Alt+Shift+3"));

    ScreenPicker picker;
    picker.area = [](const Path& file, const ToolContext&) {
        return gradientImage(320, 200).save(QString::fromStdString(file.string()), "PNG");
    };
    ScreenGrab::setPicker(picker);
    ASSERT_TRUE(delegate.perform("captureAnnotate"));
    // Made by the first opening; the same windows answer every later one.
    ASSERT_NE(delegate.window(kAppAnnotateModule, "editor"), nullptr);
    EditorWindows& editors =
        *static_cast<EditorWindows*>(delegate.window(kAppAnnotateModule, "editor"));
    // perform() returns before the capture has opened its window, so the event loop has to run.
    // The picker is cleared after that, once it has been used.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editors.windows().size() == 1; }, 20000));
    ScreenGrab::setPicker({});
    ASSERT_EQ(editors.windows().size(), 1u);
    EXPECT_EQ(editors.windows()[0]->windowTitle(),
              QStringLiteral("Screenshot[*] \u2014 annotation editor"));

    const Path file = pngFile(dir, "bridged.png", 200, 100);
    ASSERT_TRUE(AppBridge::open());
    EXPECT_TRUE(AppBridge::open()(AppBridge::Window::annotate, "open", {file}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editors.windows().size() == 2; }, 20000));

    // The same file as through the bridge, and again a window of its own. It is found at index 2
    // because new windows join the end of the list.
    delegate.handleArguments({QStringLiteral("--annotate"), QString::fromStdString(file.string())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return editors.windows().size() == 3; }, 20000));
    ASSERT_EQ(editors.windows().size(), 3u);
    EXPECT_EQ(editors.windows()[2]->windowTitle(),
              QStringLiteral("bridged.png[*] \u2014 annotation editor"));
}

}  // namespace
}  // namespace quorvant::app::annotate
