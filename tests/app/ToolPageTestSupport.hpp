// Shared pieces of the tool page's tests: a settings file in a scratch folder, waiting for a
// worker's outcome to reach the GUI thread, screenshots, and small tools made for the tests.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/results/ShapeViews.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolboxModel.hpp"
#include "core/util/DestructiveModes.hpp"

namespace quorvant::testing {

// What a tool page shows as its result, read as a person would: the raw editor when it is on
// show, else the large value a one-line result is drawn as.
inline QString shownOutput(const app::ToolPage& page) {
    auto* editor =
        page.outputCard()->findChild<design::TextEditor*>(QStringLiteral("outputEditor"));
    if (editor && editor->isVisibleTo(&page)) return editor->text();
    for (QWidget* w : page.outputCard()->findChildren<QWidget*>())
        if (auto* hero = dynamic_cast<app::results::HeroValue*>(w))
            return hero->valueText()->text();
    return editor ? editor->text() : QString();
}

// Processes events until `done` holds or five seconds pass; the outcome of a worker arrives as
// a queued call, so the test waits for it instead of sleeping a fixed time.
template <class Pred>
bool waitUntil(Pred done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline void toolPageShot(QWidget* w, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    QCoreApplication::processEvents();
    // On the toolbox's right-hand background, which shows through the page in the window.
    QPixmap shot(w->size());
    shot.fill(design::Palette::resolve(design::Token::background200, w));
    w->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    shot.save(QStringLiteral(QUORVANT_SCREENS_DIR "/toolpage-%1.png").arg(QLatin1String(name)));
}

struct ModelFixture {
    ModelFixture() { ensureApp(); }
    ScratchDir dir;
    std::shared_ptr<Defaults> defaults = std::make_shared<Defaults>(dir / "defaults.json");
    app::ToolboxModel model{defaults};
    ManualClock clock;
};

// A small PNG drawn here: a gradient square with a ring.
inline std::vector<std::uint8_t> testPng(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor("#3B82F6"));
    g.setColorAt(1, QColor("#F59E0B"));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.1, w * 0.8, h * 0.8), 24, 24);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// A generator that draws a PNG; its options show a slider and a colour well.
class ImageTool : public Tool {
  public:
    ImageTool()
        : Tool({.id = "testimage",
                .title = "Test image",
                .category = ToolCategory::images,
                .summary = "Draws a square for the tests.",
                .modes = {{"square", "Square"}},
                .parameters = {ToolParameter::number("size", "Size", 320, 16, 1024, 1),
                               ToolParameter::text("fill", "Fill", "#3B82F6"),
                               ToolParameter::toggle("ring", "Ring", true)},
                .inputKind = InputKind::none()}) {}
    ToolResult perform(const ToolInput&, const std::string&, const Params&,
                       const ToolContext&) const override {
        return ToolResult::makeImage(testPng(320, 200));
    }
};

// A live tool with a history-wiping mode: it counts its runs per mode.
class WipingTool : public Tool, public DestructiveModes {
  public:
    WipingTool()
        : Tool({.id = "testwipe",
                .title = "Test history",
                .category = ToolCategory::utilities,
                .summary = "Lists or wipes a history.",
                .modes = {{"list", "List"}, {"clear", "Clear history"}},
                .inputKind = InputKind::none()}) {}
    bool isDestructive(const std::string& mode) const override { return mode == "clear"; }
    ToolResult perform(const ToolInput&, const std::string& mode, const Params&,
                       const ToolContext&) const override {
        (mode == "clear" ? clears : lists)++;
        return ToolResult::makeText(mode == "clear" ? "Cleared." : "3 items");
    }
    mutable std::atomic<int> lists{0}, clears{0};
};

// A file tool that counts its runs.
class CountingFileTool : public Tool {
  public:
    CountingFileTool()
        : Tool({.id = "testfiles",
                .title = "Test files",
                .category = ToolCategory::files,
                .summary = "Counts its runs.",
                .modes = {{"count", "Count"}},
                .inputKind = InputKind::files({FileType::item()}, true)}) {}
    ToolResult perform(const ToolInput& input, const std::string&, const Params&,
                       const ToolContext&) const override {
        runs++;
        return ToolResult::makeText(std::to_string(input.files().size()) + " files");
    }
    mutable std::atomic<int> runs{0};
};

// A tool whose runs wait until the test lets them go, then report progress and return.
class GatedTool : public Tool {
  public:
    GatedTool()
        : Tool({.id = "testgate",
                .title = "Test gate",
                .category = ToolCategory::utilities,
                .summary = "Waits for the test.",
                .modes = {{"go", "Go"}},
                .inputKind = InputKind::text()}) {}
    ToolResult perform(const ToolInput& input, const std::string&, const Params&,
                       const ToolContext& context) const override {
        const std::string name = input.text();
        {
            std::unique_lock lock(m);
            started.push_back(name);
            cv.notify_all();
            cv.wait(lock, [&] { return released.count(name) > 0; });
        }
        const double fraction = reports.count(name) ? reports.at(name) : -1;
        if (fraction >= 0) context.report(fraction);
        {
            std::lock_guard lock(m);
            finished.insert(name);
        }
        if (name.starts_with("fail"))
            throw ToolError::invalidInput("Nothing to do for " + name + ".");
        return ToolResult::makeText("ran " + name);
    }
    void release(const std::string& name, double report = -1) {
        std::lock_guard lock(m);
        if (report >= 0) reports[name] = report;
        released.insert(name);
        cv.notify_all();
    }
    bool hasStarted(const std::string& name) {
        std::lock_guard lock(m);
        return std::find(started.begin(), started.end(), name) != started.end();
    }
    bool hasFinished(const std::string& name) {
        std::lock_guard lock(m);
        return finished.count(name) > 0;
    }
    mutable std::mutex m;
    mutable std::condition_variable cv;
    mutable std::vector<std::string> started;
    mutable std::set<std::string> released, finished;
    mutable std::map<std::string, double> reports;
};

}  // namespace quorvant::testing
