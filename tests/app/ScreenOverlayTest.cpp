// The desktop program's screen selection: the overlay driven with the mouse and keys over a
// made-up still of the screen, the picker that blocks a worker until the person has chosen, and
// the other program's window handed to the window tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QPainter>
#include <QTest>
#include <stop_token>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/ScreenOverlay.hpp"
#include "platform/windows/ActiveWindow.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// A light grey desktop with a red square at (100, 100), 50 pixels a side, and a blue bar along
// the bottom.
QImage still(QSize size = {400, 300}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter p(&image);
    p.fillRect(100, 100, 50, 50, Qt::red);
    p.fillRect(0, size.height() - 40, size.width(), 40, QColor(0x20, 0x40, 0xC0));
    return image;
}

void screenshot(QWidget* w, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(
        QStringLiteral(QUORVANT_SCREENS_DIR "/screen-overlay-%1.png").arg(QLatin1String(name))));
}

struct Answer {
    int count = 0;
    QImage area;
    QColor colour;
};

ScreenOverlay* overlay(ScreenOverlay::Purpose purpose, Answer& answer) {
    auto* o = new ScreenOverlay(still(), purpose, QRect(0, 0, 400, 300));
    QObject::connect(o, &ScreenOverlay::finished, [&answer](const QImage& a, const QColor& c) {
        ++answer.count;
        answer.area = a;
        answer.colour = c;
    });
    o->show();
    return o;
}

TEST(ScreenOverlay, ADragSelectsThatAreaOfTheStill) {
    ensureApp();
    Answer answer;
    QPointer<ScreenOverlay> o = overlay(ScreenOverlay::Purpose::area, answer);
    // A click without a drag selects nothing yet.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(answer.count, 0);
    QTest::mousePress(o, Qt::LeftButton, {}, QPoint(90, 80));
    QTest::mouseMove(o, QPoint(200, 160));
    screenshot(o, "area");
    QTest::mouseRelease(o, Qt::LeftButton, {}, QPoint(200, 160));
    ASSERT_EQ(answer.count, 1);
    ASSERT_EQ(answer.area.size(), QSize(110, 80));
    // The red square starts 10 pixels in from the selection's corner.
    EXPECT_EQ(answer.area.pixelColor(9, 20), QColor(0xDD, 0xDD, 0xDD));
    EXPECT_EQ(answer.area.pixelColor(10, 20), QColor(Qt::red));
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.isNull()) << "the overlay closes once chosen";
}

TEST(ScreenOverlay, AClickPicksTheColourAndEscapeCancels) {
    ensureApp();
    Answer picked;
    ScreenOverlay* o = overlay(ScreenOverlay::Purpose::colour, picked);
    QTest::mouseMove(o, QPoint(120, 120));
    screenshot(o, "colour");
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(20, 280));
    ASSERT_EQ(picked.count, 1);
    EXPECT_EQ(picked.colour, QColor(0x20, 0x40, 0xC0));

    Answer cancelled;
    ScreenOverlay* other = overlay(ScreenOverlay::Purpose::area, cancelled);
    QTest::keyClick(other, Qt::Key_Escape);
    ASSERT_EQ(cancelled.count, 1);
    EXPECT_TRUE(cancelled.area.isNull());
    EXPECT_FALSE(cancelled.colour.isValid());
}

// The overlay the picker showed for a worker, once the worker's request has reached the GUI
// thread (within five seconds).
ScreenOverlay* shownOverlay() {
    ScreenOverlay* found = nullptr;
    QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* o = qobject_cast<ScreenOverlay*>(w); o && o->isVisible()) found = o;
            return found != nullptr;
        },
        5000);
    return found;
}

TEST(ScreenOverlay, ThePickerBlocksItsWorkerUntilThePersonChooses) {
    ensureApp();
    ScratchDir dir;
    // The still is the whole (offscreen) screen, as a grab of it would be.
    const ScreenPicker picker = makeScreenPicker(
        [] { return still(QGuiApplication::primaryScreen()->virtualGeometry().size()); });
    const Path file = dir / "area.png";
    bool chosen = false;
    std::thread worker([&] { chosen = picker.area(file, {}); });
    ScreenOverlay* o = shownOverlay();
    ASSERT_NE(o, nullptr);
    QTest::mousePress(o, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(o, Qt::LeftButton, {}, QPoint(150, 150));
    worker.join();
    EXPECT_TRUE(chosen);
    const QImage saved(QString::fromStdString(file.string()));
    ASSERT_EQ(saved.size(), QSize(50, 50));
    EXPECT_EQ(saved.pixelColor(25, 25), QColor(Qt::red));

    // A cancelled run stops waiting and closes its overlay.
    std::stop_source stop;
    ToolContext context;
    context.stop = stop.get_token();
    bool threwCancelled = false;
    std::thread cancelled([&] {
        try {
            picker.colour(context);
        } catch (const Cancelled&) {
            threwCancelled = true;
        }
    });
    QPointer<ScreenOverlay> waiting = shownOverlay();
    ASSERT_FALSE(waiting.isNull());
    stop.request_stop();
    cancelled.join();
    EXPECT_TRUE(threwCancelled);
    for (int i = 0; i < 50 && waiting; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(waiting.isNull());
}

TEST(ActiveWindowHandOff, OtherProgramsReachTheObserverOursDoesNot) {
    std::vector<int> seen;
    windows::onOtherApp([&](int pid) { seen.push_back(pid); });
    windows::noteActive(::getpid());
    windows::noteActive(0);
    windows::noteActive(::getpid() + 100000);
    windows::onOtherApp({});
    EXPECT_EQ(seen, std::vector<int>{::getpid() + 100000});
    EXPECT_EQ(windows::lastOtherApp(), ::getpid() + 100000);
}

}  // namespace
}  // namespace quorvant::app
