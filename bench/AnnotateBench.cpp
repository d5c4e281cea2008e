// The annotation editor's canvas on the GUI thread: a repaint with 200 marks of every kind over
// a 2880 × 1800 screenshot in a window of the size it opens at on a 1440 × 875 screen, a repaint
// right after the marks changed, and a repaint while an arrow is being dragged out (a new draft
// each time). Each must stay within one 16 ms frame in a release build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <random>

#include "BenchApp.hpp"
#include "app/annotate/AnnotationEditorView.hpp"
#include "app/annotate/EditorWindows.hpp"

namespace {

using namespace quorvant;
using namespace quorvant::app::annotate;

using bench::ensureApp;

struct Editor {
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<AnnotationEditorView> view;

    Editor() {
        ensureApp();
        QImage shot(2880, 1800, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < shot.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
            for (int x = 0; x < shot.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
        }
        model = std::make_unique<EditorModel>(shot, std::nullopt);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> px(0, 2700), py(0, 1650), extent(40, 400);
        const double u = strokeUnit(model->size());
        for (int i = 0; i < 200; ++i) {
            const QColor c = EditorModel::colors()[i % 6];
            const QPointF a(px(random), py(random));
            const QRectF r(a, QSizeF(extent(random), extent(random) / 2));
            Mark m;
            switch (i % 7) {
                case 0:
                    m = Mark::arrow(a, r.bottomRight(), c, u);
                    break;
                case 1:
                    m = Mark::box(r, c, u);
                    break;
                case 2:
                    m = Mark::ellipse(r, c, u);
                    break;
                case 3:
                    m = Mark::highlight(r, c);
                    break;
                case 4:
                    m = Mark::label(a, QStringLiteral("Click here"), c, 6 * u);
                    break;
                case 5: {
                    std::vector<QPointF> points;
                    for (int k = 0; k < 60; ++k) points.push_back(a + QPointF(k * 4, (k % 7) * 6));
                    m = Mark::pen(points, c, u);
                    break;
                }
                default:
                    m = Mark::counter(a, i / 7 + 1, c, 8 * u);
                    break;
            }
            model->appendMark(std::move(m));
        }
        view = std::make_unique<AnnotationEditorView>(*model);
        view->resize(EditorWindows::contentSize(model->size(), {1440, 875}));
        view->show();
        QApplication::processEvents();
        view->canvas()->repaint();  // scaled image and shadows made once, as on screen
    }
};

void BM_AnnotateCanvasRepaint200Marks(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.view->canvas()->repaint();
}
BENCHMARK(BM_AnnotateCanvasRepaint200Marks)->Unit(benchmark::kMillisecond);

// A mark committed and undone, with a repaint after each: the commit draws the new mark over
// the kept layer, the undo draws all 200 again.
void BM_AnnotateCanvasTwoRedrawsAfterChanges(benchmark::State& state) {
    Editor e;
    const Mark extra = Mark::box({100, 100, 300, 200}, EditorModel::colors()[2], 8);
    for (auto _ : state) {
        e.model->snapshot();
        e.model->appendMark(extra);
        e.view->canvas()->repaint();
        e.model->undo();
        e.view->canvas()->repaint();
    }
}
BENCHMARK(BM_AnnotateCanvasTwoRedrawsAfterChanges)->Unit(benchmark::kMillisecond);

void BM_AnnotateCanvasRepaintWhileDraggingAnArrow(benchmark::State& state) {
    Editor e;
    const double u = strokeUnit(e.model->size());
    double x = 400;
    for (auto _ : state) {
        x += 3;
        e.model->setDraft(Mark::arrow({300, 300}, {x, 900}, EditorModel::colors()[1], u));
        e.view->canvas()->repaint();
    }
}
BENCHMARK(BM_AnnotateCanvasRepaintWhileDraggingAnArrow)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 30 marks of one kind drawn into a canvas-sized picture at the canvas's scale, by kind (the
// order of MarkKind): where a full redraw's time goes.
void BM_AnnotateDrawThirtyOfAKind(benchmark::State& state) {
    Editor e;
    std::vector<Mark> marks;
    for (const Mark& m : e.model->marks())
        if (static_cast<int>(m.kind) == state.range(0) && marks.size() < 30) marks.push_back(m);
    QImage canvas(1043, 652, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.scale(0.362, 0.362);
        for (const Mark& m : marks) m.draw(p);
    }
}
BENCHMARK(BM_AnnotateDrawThirtyOfAKind)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace
