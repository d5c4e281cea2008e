// The long result views at their caps, built, laid out 680 points wide and their first 1200
// points (a tall window's view) painted once on the GUI thread: 500 list rows, 1000 diff lines, 40
// bars and a 300 × 20 table. Each must stay within one 16 ms frame in a release build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "BenchApp.hpp"
#include "app/results/ShapeViews.hpp"

namespace {

using namespace quorvant;
using namespace quorvant::app::results;

using bench::ensureApp;

Env quietEnv() {
    Env env;
    env.scheduler = [](int, std::function<void()>) {};
    env.copy = [](const QString&) {};
    env.reduceMotion = true;
    return env;
}

// Builds the view, lays it out and paints the whole of it once.
void buildAndPaint(benchmark::State& state, const std::function<QWidget*()>& make) {
    ensureApp();
    // The visible part of a tall window: the page paints only what is on screen.
    QImage canvas(680, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(make());
        layout->activate();
        const int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(680)
                                                  : layout->totalSizeHint().height();
        host.resize(680, h);
        layout->activate();
        QPainter painter(&canvas);
        host.render(&painter, QPoint(), QRegion(0, 0, 680, std::min(h, 1200)));
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

void BM_ListView500(benchmark::State& state) {
    std::vector<std::string> items;
    for (int i = 0; i < 750; ++i) items.push_back("3f2c9a1e-" + std::to_string(i) + "-4b1d-9e0f");
    buildAndPaint(state, [&] { return new CopyList(items, quietEnv()); });
}
BENCHMARK(BM_ListView500)->Unit(benchmark::kMillisecond);

void BM_DiffView1000(benchmark::State& state) {
    std::vector<OutputShape::DiffLine> lines;
    for (int i = 0; i < 1500; ++i) {
        lines.push_back({static_cast<OutputShape::DiffLine::Kind>(i % 3),
                         "line " + std::to_string(i) + " of a fairly ordinary source file;"});
    }
    buildAndPaint(state, [&] { return new DiffView(std::string("1500 lines"), lines); });
}
BENCHMARK(BM_DiffView1000)->Unit(benchmark::kMillisecond);

void BM_BarList40(benchmark::State& state) {
    std::vector<OutputShape::Bar> bars;
    for (int i = 0; i < 41; ++i) bars.push_back({"word" + std::to_string(i), i / 30.0, "12%"});
    buildAndPaint(state, [&] { return new BarList(bars, quietEnv()); });
}
BENCHMARK(BM_BarList40)->Unit(benchmark::kMillisecond);

void BM_DataTable300x20(benchmark::State& state) {
    std::vector<std::string> header;
    for (int c = 0; c < 20; ++c) header.push_back("column " + std::to_string(c));
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 1000; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 20; ++c) row.push_back("cell " + std::to_string(r * 20 + c));
        rows.push_back(std::move(row));
    }
    buildAndPaint(state, [&] { return new DataTable(header, rows); });
}
BENCHMARK(BM_DataTable300x20)->Unit(benchmark::kMillisecond);

}  // namespace
