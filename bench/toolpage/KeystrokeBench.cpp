// One keystroke in a live tool's 1 MB input: GUI-thread CPU time from the key press until the
// next paint has been done, for the tool page ("case", upper) and for a bare QPlainTextEdit
// holding the same text (the peer: what Qt's editor costs by itself). Also the GUI-thread time
// of the run's 1 MB result arriving on the page. Prints median and worst in milliseconds.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/design/Controls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Sends one key to `target` and lets the event loop deliver it and paint.
double keystroke(QWidget* target) {
    const double start = threadCpuMs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // The paint of what the key changed happens on the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return threadCpuMs() - start;
}

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.2f ms   90th %7.2f ms   worst %7.2f ms   (%zu keystrokes)\n", name,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

QString megabyte() {
    QString line = QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789\n");
    QString text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20)) text += line;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;
    const QString text = megabyte();

    {
        QPlainTextEdit peer;
        peer.resize(600, 800);
        peer.setPlainText(text);
        peer.show();
        peer.setFocus();
        peer.moveCursor(QTextCursor::End);
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) ms.push_back(keystroke(&peer));
        report("peer: bare QPlainTextEdit", ms);
    }

    const Tool* tool = ToolRegistry::tool("case");
    auto dir = QDir::temp().filePath(QStringLiteral("quorvant-bench-XXXXXX")).toStdString();
    dir = ::mkdtemp(dir.data());
    app::ToolboxModel model(std::make_shared<Defaults>(std::filesystem::path(dir) / "d.json"));
    model.setMode("case", "upper");
    model.setInput(text);
    app::ToolPage page(*tool, model);
    page.resize(1200, 900);
    page.show();
    QCoreApplication::processEvents();
    auto* editor = page.inputEditor()->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    // The page's first run and first paints are done before the first key.
    while (page.runner().working()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    std::vector<double> keys, results;
    for (int i = 0; i < runs; ++i) {
        keys.push_back(keystroke(editor));
        // Let the live run (120 ms later, on a worker) land before the next key, timing what its
        // arrival costs the GUI thread (its longest turn, plus its paint).
        double arrival = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((page.runner().working() || arrival == 0) &&
               std::chrono::steady_clock::now() < deadline) {
            const double start = threadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double spent = threadCpuMs() - start;
            arrival = std::max(arrival, spent);
            if (!page.runner().working()) break;
        }
        // The result's own paint and clean-up belong to its arrival, not to the next key.
        for (int turn = 0; turn < 3; ++turn) {
            const double start = threadCpuMs();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            arrival += threadCpuMs() - start;
        }
        results.push_back(arrival);
    }
    report("tool page: keystroke to paint", keys);
    report("tool page: 1 MB result arriving", results);
    std::filesystem::remove_all(dir);
    return 0;
}
