// A thousand files dropped on a file tool's page and the list scrolled from top to bottom:
// the wall time of every stretch the GUI thread spends on one event (the drop, the files taken
// once a worker has looked at them on the disk, each paint, each picture arriving from the
// workers), goal at most 16 ms each. The peer: a bare QListWidget
// given the same thousand names with the desktop's file icons, scrolled the same way.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/ToolPage.hpp"

using namespace quorvant;
namespace fs = std::filesystem;

namespace {

// Times every event the GUI thread delivers from the event loop (nested deliveries count in
// the outer one).
class TimedApp : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --depth_;
            return r;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool r = QApplication::notify(receiver, event);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        --depth_;
        if (recording) {
            stretches.push_back(ms);
            if (ms > 16 && slow.size() < 12)
                slow.push_back(QStringLiteral("%1 ms: event %2 to %3")
                                   .arg(ms, 0, 'f', 1)
                                   .arg(int(event->type()))
                                   .arg(QString::fromLatin1(receiver->metaObject()->className())));
        }
        return r;
    }
    bool recording = false;
    std::vector<double> stretches;
    QStringList slow;  // the first stretches over the goal, to tell where they come from

  private:
    int depth_ = 0;
};

class NoOpImageTool : public EachFileTool {
  public:
    NoOpImageTool()
        : EachFileTool({.id = "benchimages",
                        .title = "Bench images",
                        .category = ToolCategory::images,
                        .summary = "Takes images.",
                        .modes = {{"go", "Go"}},
                        .inputKind = InputKind::files({FileType::image()}, true)}) {}
    Path process(const Path& file, const std::string&, const Params&,
                 const ToolContext&) const override {
        return file;
    }
};

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 16; });
    std::printf("%-38s median %6.2f ms   99th %6.2f ms   worst %6.2f ms   over 16 ms: %ld of %zu\n",
                name, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(),
                static_cast<long>(over), ms.size());
}

void pump(int turns = 3) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Scrolls `bar` from top to bottom a wheel step at a time, letting each step paint.
void scrollThrough(QScrollBar* bar) {
    for (int v = bar->minimum(); v <= bar->maximum(); v += 120) {
        bar->setValue(v);
        pump(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TimedApp app(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    auto dir = QDir::temp().filePath(QStringLiteral("quorvant-bench-XXXXXX")).toStdString();
    const fs::path folder = ::mkdtemp(dir.data());
    // Small photos, each its own picture to decode.
    std::vector<fs::path> files;
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        const fs::path file = folder / ("photo-" + std::to_string(i) + ".png");
        image.save(QString::fromStdString(file.string()), "PNG");
        files.push_back(file);
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }

    {
        QListWidget peer;
        peer.resize(600, 800);
        peer.show();
        pump();
        QFileIconProvider icons;
        app.recording = true;
        app.stretches.clear();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& f : files) {
            const QFileInfo info(QString::fromStdString(f.string()));
            peer.addItem(new QListWidgetItem(icons.icon(info), info.fileName()));
        }
        const double add =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        pump();
        scrollThrough(peer.verticalScrollBar());
        app.recording = false;
        app.stretches.push_back(add);
        report("peer: QListWidget, add + scroll", app.stretches);
    }

    {
        static NoOpImageTool tool;
        app::ToolboxModel model(std::make_shared<Defaults>(folder / "defaults.json"));
        app::ToolPage page(tool, model);
        page.resize(1200, 900);
        page.show();
        pump();
        app.recording = true;
        app.stretches.clear();
        app.slow.clear();
        QMimeData data;
        data.setUrls(urls);
        const QPointF at(600, 450);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&page, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&page, &drop);
        // The files are taken once a worker has looked at them on the disk.
        while (page.addingFiles()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pump();
        auto* list = page.findChild<app::FileListView*>(QStringLiteral("fileList"));
        if (!list || list->model()->rowCount() != count) {
            std::fprintf(stderr, "the page did not list the files\n");
            return 1;
        }
        scrollThrough(list->verticalScrollBar());
        // Pictures still arriving for the last rows shown.
        pump(50);
        app.recording = false;
        report("tool page: drop 1,000 files + scroll", app.stretches);
        for (const QString& line : app.slow) std::printf("  %s\n", qPrintable(line));
    }
    fs::remove_all(folder);
    return 0;
}
