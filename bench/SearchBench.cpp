// The palette searches every command on each keystroke.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <ctime>

#include "app/palette/PaletteModel.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/search/FuzzyMatcher.hpp"

using namespace quorvant;

static void BM_SearchAllCommands(benchmark::State& state) {
    ToolRegistry::search("", 1);  // lists made outside the timing
    const char* queries[] = {"c", "case", "pdf merge", "b64", "convert image to png"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ToolRegistry::search(queries[i++ % 5], 200));
}
BENCHMARK(BM_SearchAllCommands);

static void BM_FuzzyScoreUnicode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FuzzyMatcher::score(
            "caf\u00e9 cr\u00e8me", "Caf\u00e9 Cr\u00e8me Br\u00fbl\u00e9e recipes"));
}
BENCHMARK(BM_FuzzyScoreUnicode);

// One keystroke in the palette: the search capped at 200 commands, the files-first pass with
// two images on the clipboard, and the cut to 50 rows, through the palette's own model.
namespace {

class BenchClipboard : public app::PaletteClipboard {
  public:
    std::vector<Path> files() const override { return files_; }
    QString text() const override { return text_; }
    void writeText(const app::ClipboardText& t) override { text_ = t.text; }
    void writeImage(const std::vector<std::uint8_t>&) override {}
    void writeFiles(const std::vector<Path>&) override {}
    std::vector<Path> files_;
    QString text_;
};

}  // namespace

static void BM_PaletteKeystroke(benchmark::State& state) {
    auto board = std::make_shared<BenchClipboard>();
    board->files_ = {"/tmp/a.png", "/tmp/b.png"};
    app::PaletteModel model(board);
    model.prepare();
    const QString queries[] = {"c", "ca", "cas", "case", "case u", ""};
    std::size_t i = 0;
    for (auto _ : state) {
        model.setQuery(queries[i++ % 6]);
        benchmark::DoNotOptimize(model.results().size());
    }
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMicrosecond);

// While a tool runs on a large clipboard the GUI thread keeps turning: the longest stretch of
// the GUI thread's own work between two turns of its event loop, from Return to the copy, in
// milliseconds of that thread's CPU time (goal: at most 16), and the longest wall-clock gap, which
// also counts time the system gave to other threads. The second argument picks the clipboard: 0 a
// stand-in, 1 the desktop's own through Qt (run under Xvfb with QT_QPA_PLATFORM=xcb to include
// the X server's side).
namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One application for every benchmark; offscreen unless a platform or a display is given.
void ensureGuiApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

// The longest stretch of the GUI thread between two turns of its event loop, in CPU and wall time.
struct Stretches {
    double worstWall = 0, worstCpu = 0;
    std::chrono::steady_clock::time_point last;
    double lastCpu = 0;
    void start() {
        last = std::chrono::steady_clock::now();
        lastCpu = threadCpuMs();
    }
    void turn() {
        const auto t = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        worstWall =
            std::max(worstWall, std::chrono::duration<double, std::milli>(t - last).count());
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        last = t;
        lastCpu = cpu;
    }
    void report(benchmark::State& state, const char* what) const {
        state.counters[std::string("max_gui_cpu_ms") + what] = worstCpu;
        state.counters[std::string("max_gui_gap_ms") + what] = worstWall;
    }
};

std::shared_ptr<app::PaletteClipboard> clipboardFor(std::int64_t which, qsizetype size) {
    const QString text(size, u'a');
    if (which == 1) {
        auto board = std::make_shared<app::SystemClipboard>();
        board->writeText({text, text.toUtf8()});
        return board;
    }
    auto board = std::make_shared<BenchClipboard>();
    board->text_ = text;
    return board;
}

// Runs case.upper on the clipboard once, turning the event loop until the copy.
void runOnce(app::PaletteModel& model, Stretches& stretches) {
    model.prepare();
    model.setQuery(QStringLiteral("case.upper"));
    const auto command = model.selected();
    if (!command) return;
    stretches.start();
    model.run(*command);
    stretches.turn();
    while (model.status().kind == app::PaletteStatus::Kind::running) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        stretches.turn();
    }
}

}  // namespace

static void BM_PaletteRunKeepsTheGuiThreadFree(benchmark::State& state) {
    ensureGuiApp();
    auto board = clipboardFor(state.range(1), static_cast<qsizetype>(state.range(0)));
    app::PaletteModel model(board, [](int, std::function<void()>) {});
    Stretches stretches;
    for (auto _ : state) runOnce(model, stretches);
    stretches.report(state, "");
}
BENCHMARK(BM_PaletteRunKeepsTheGuiThreadFree)
    ->Args({1 << 20, 0})
    ->Args({8 << 20, 0})
    ->Args({8 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Another program pasting the palette's 8 MB result (xclip on the same X server): the GUI
// thread hands the text out in pieces; its longest stretch while it does. Needs the xcb platform
// and xclip.
static void BM_PaletteResultPastedElsewhere(benchmark::State& state) {
    ensureGuiApp();
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xclip.isEmpty()) {
        state.SkipWithError("needs the xcb platform and xclip");
        return;
    }
    auto board = clipboardFor(1, static_cast<qsizetype>(state.range(0)));
    app::PaletteModel model(board, [](int, std::function<void()>) {});
    Stretches run, paste;
    for (auto _ : state) {
        runOnce(model, run);
        QProcess reader;
        reader.setStandardOutputFile(QProcess::nullDevice());
        paste.start();
        reader.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"),
                             QStringLiteral("clipboard")});
        while (reader.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            paste.turn();
        }
    }
    run.report(state, "");
    paste.report(state, "_paste");
}
BENCHMARK(BM_PaletteResultPastedElsewhere)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
