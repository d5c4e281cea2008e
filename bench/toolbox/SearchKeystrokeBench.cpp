// One keystroke in the toolbox's search field: GUI-thread CPU time from the key press until the
// results page has been laid out and painted, next to a bare QLineEdit taking the same keys (the
// peer: what Qt's field costs by itself). Prints median, 90th and worst in milliseconds.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/toolbox/ToolboxWindow.hpp"

using namespace quorvant;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double keystroke(QWidget* target, Qt::Key key, const QString& text) {
    const double start = threadCpuMs();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // Layout requests and the paint run on the next turns of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return threadCpuMs() - start;
}

// Types "json", then takes it back with Backspace, over and over: results of every size.
std::vector<double> typeAndErase(QWidget* field, int runs) {
    const char* word = "json";
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        for (const char* c = word; *c; ++c)
            ms.push_back(keystroke(field, Qt::Key(Qt::Key_A + (*c - 'a')), QString(QChar(*c))));
        for (const char* c = word; *c; ++c) ms.push_back(keystroke(field, Qt::Key_Backspace, {}));
    }
    return ms;
}

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.2f ms   90th %7.2f ms   worst %7.2f ms   (%zu keystrokes)\n", name,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    {
        QLineEdit peer;
        peer.show();
        peer.setFocus();
        QCoreApplication::processEvents();
        report("peer: bare QLineEdit", typeAndErase(&peer, runs));
    }
    auto dir = QDir::temp().filePath(QStringLiteral("quorvant-bench-XXXXXX")).toStdString();
    dir = ::mkdtemp(dir.data());
    app::ToolboxModel model(std::make_shared<Defaults>(std::filesystem::path(dir) / "d.json"));
    app::ToolboxWindow window(model);
    window.present();
    window.resize(1200, 800);
    QLineEdit* field = window.view()->searchField();
    field->setFocus();
    // The first search makes the cards; what is measured is typing once they exist.
    typeAndErase(field, 1);
    report("toolbox: search keystroke", typeAndErase(field, runs));
    std::filesystem::remove_all(dir);
    return 0;
}
