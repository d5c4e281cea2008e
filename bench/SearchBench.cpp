// The palette searches every command on each keystroke.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <ctime>

#include "app/palette/PaletteModel.hpp"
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
    void writeText(const QString& t) override { text_ = t; }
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
// also counts time the system gave to other threads.
namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

static void BM_PaletteRunKeepsTheGuiThreadFree(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    auto board = std::make_shared<BenchClipboard>();
    board->text_ = QString(static_cast<qsizetype>(state.range(0)), u'a');
    app::PaletteModel model(board, [](int, std::function<void()>) {});
    double worstWall = 0, worstCpu = 0;
    for (auto _ : state) {
        model.prepare();
        model.setQuery(QStringLiteral("case.upper"));
        const auto command = model.selected();
        if (!command) {
            state.SkipWithError("no case.upper command");
            return;
        }
        auto last = std::chrono::steady_clock::now();
        double lastCpu = threadCpuMs();
        auto turn = [&] {
            const auto t = std::chrono::steady_clock::now();
            const double cpu = threadCpuMs();
            worstWall =
                std::max(worstWall, std::chrono::duration<double, std::milli>(t - last).count());
            worstCpu = std::max(worstCpu, cpu - lastCpu);
            last = t;
            lastCpu = cpu;
        };
        model.run(*command);
        turn();
        while (model.status().kind == app::PaletteStatus::Kind::running) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            turn();
        }
    }
    state.counters["max_gui_cpu_ms"] = worstCpu;
    state.counters["max_gui_gap_ms"] = worstWall;
}
BENCHMARK(BM_PaletteRunKeepsTheGuiThreadFree)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
