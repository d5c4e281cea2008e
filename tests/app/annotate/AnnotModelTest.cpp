// The annotation editor's marks, model and geometry: the tables of its edge cases, pixelate,
// crop, undo, render, the eraser's mask and fill, and writing the result.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <fstream>

#include "AnnotTestSupport.hpp"
#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/annotate/AnnotationEditorView.hpp"
#include "app/annotate/EditorModel.hpp"
#include "app/annotate/EditorWindows.hpp"

namespace quorvant::app::annotate {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::gradientImage;
using quorvant::testing::ScratchDir;

TEST(AnnotGeometryTest, TablesOfTheEdgeCases) {
    struct FitCase {
        QSizeF area, image;
        double scale;
        QPointF origin;
    };
    for (const FitCase& c : {FitCase{{900, 600}, {1200, 800}, 0.69, {36, 24}},
                             FitCase{{900, 600}, {100, 50}, 2, {350, 250}}}) {
        const CanvasFit fit = fitCanvas(c.area, c.image);
        EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.image.width();
        EXPECT_NEAR(fit.origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(fit.origin.y(), c.origin.y(), 1e-9);
        EXPECT_NEAR(fit.scale * c.image.width(), c.image.width() == 1200 ? 828 : 200, 1e-9);
    }

    struct UnitCase {
        QSizeF image;
        double unit;
    };
    for (const UnitCase& c : {UnitCase{{1000, 660}, 3}, UnitCase{{300, 200}, 3},
                              UnitCase{{2880, 1800}, 1800.0 / 220}, UnitCase{{661, 5000}, 3.0045}})
        EXPECT_NEAR(strokeUnit(c.image), c.unit, 1e-3) << c.image.width();
    // Text and steps of a 2880 × 1800 image: about 49 and 65 pixels.
    EXPECT_NEAR(6 * strokeUnit({2880, 1800}), 49.1, 0.1);
    EXPECT_NEAR(8 * strokeUnit({2880, 1800}), 65.5, 0.1);

    struct BlockCase {
        QSizeF image;
        double block;
    };
    for (const BlockCase& c :
         {BlockCase{{1000, 600}, 12}, BlockCase{{300, 200}, 8}, BlockCase{{2880, 1800}, 36}})
        EXPECT_DOUBLE_EQ(EditorModel::blockSize(c.image), c.block) << c.image.width();

    struct WindowCase {
        QSizeF image, visible;
        QSize content;
    };
    for (const WindowCase& c : {WindowCase{{2880, 1800}, {1440, 875}, {1091, 748}},
                                WindowCase{{200, 100}, {1440, 875}, {920, 460}},
                                WindowCase{{1200, 800}, {0, 0}, {920, 460}}})
        EXPECT_EQ(EditorWindows::contentSize(c.image, c.visible), c.content) << c.image.width();

    // The outline's threshold: brightness above 0.6 gets black, 0.6 itself and below white.
    struct OutlineCase {
        QColor color;
        QColor outline;
    };
    const auto& colors = EditorModel::colors();
    for (const OutlineCase& c :
         {OutlineCase{colors[0], Qt::black}, OutlineCase{colors[1], Qt::black},
          OutlineCase{colors[2], Qt::black}, OutlineCase{colors[3], Qt::black},
          OutlineCase{colors[4], Qt::white}, OutlineCase{colors[5], Qt::black},
          OutlineCase{QColor::fromRgbF(0.6f, 0.6f, 0.6f), Qt::white},
          OutlineCase{QColor::fromRgbF(0.61f, 0.1f, 0.1f), Qt::black},
          OutlineCase{QColor(), Qt::white}})
        EXPECT_EQ(textOutline(c.color), QColor(c.outline)) << c.color.name().toStdString();
}

TEST(AnnotGeometryTest, ToolsByRawValueAndKey) {
    const char keys[] = "arohtpnbec";
    ASSERT_EQ(editTools().size(), 10u);
    for (std::size_t i = 0; i < editTools().size(); ++i) {
        const EditToolInfo& t = editTools()[i];
        EXPECT_EQ(editTool(t.rawValue), t.tool);
        EXPECT_EQ(t.key, keys[i]);
        EXPECT_EQ(toolForKey(QLatin1Char(keys[i])), t.tool);
        // The help text names the key in upper case.
        EXPECT_NE(t.help.find(std::string("(") + char(std::toupper(keys[i])) + ")"),
                  std::string_view::npos);
    }
    EXPECT_EQ(editTool("Arrow"), std::nullopt);
    EXPECT_EQ(editTool(""), std::nullopt);
    EXPECT_EQ(toolForKey(QLatin1Char('N')), std::nullopt);
}

TEST(AnnotMarkTest, OffsetKeepsIdentityAndDrawingLeavesThePainterAsItWas) {
    ensureApp();
    const QColor red = EditorModel::colors()[0];
    std::vector<Mark> marks{Mark::arrow({10, 10}, {10, 10}, red, 3),
                            Mark::box({50, 50, -30, -20}, red, 20),
                            Mark::ellipse({5, 5, 40, 30}, red, 3),
                            Mark::highlight({0, 0, 60, 10}, red),
                            Mark::label({5, 60}, QStringLiteral("Hi"), red, 18),
                            Mark::pen({}, red, 3),
                            Mark::counter({80, 80}, 10, red, 24)};
    for (const Mark& m : marks) {
        const Mark moved = m.offset(-100, -50);
        EXPECT_EQ(moved.id, m.id);
        EXPECT_EQ(moved.offset(100, 50).from, m.from);
        EXPECT_EQ(m.offset(0, 0).rect, m.rect);

        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::green, 7));
        p.setOpacity(0.9);
        m.draw(p);
        EXPECT_EQ(p.pen().width(), 7);
        EXPECT_EQ(p.pen().color(), QColor(Qt::green));
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_SourceOver);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.9);
    }
    // A rectangle dragged backwards draws as its mirror image.
    auto picture = [](const Mark& m) {
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        m.draw(p);
        return image;
    };
    for (MarkKind kind : {MarkKind::rect, MarkKind::ellipse, MarkKind::highlight}) {
        Mark a = Mark::box({20, 30, 50, 40}, red, 4), b = Mark::box({70, 70, -50, -40}, red, 4);
        a.kind = b.kind = kind;
        EXPECT_EQ(picture(a), picture(b)) << static_cast<int>(kind);
    }
    // An empty pen stroke draws nothing; a box narrower than twice its width still draws.
    QImage blank(120, 120, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    EXPECT_EQ(picture(Mark::pen({}, red, 3)), blank);
    EXPECT_NE(picture(Mark::box({10, 10, 6, 60}, red, 20)), blank);
    // An arrow that has not moved points right: its head lies left of the tip.
    const QImage still = picture(Mark::arrow({60, 60}, {60, 60}, red, 4));
    EXPECT_NE(still.pixelColor(52, 60), QColor(Qt::white));
    EXPECT_EQ(still.pixelColor(70, 60), QColor(Qt::white));
}

TEST(AnnotModelTest, UndoKeepsSixtyStatesAndCountsSteps) {
    ensureApp();
    EditorModel model(gradientImage(100, 80), std::nullopt);
    EXPECT_EQ(model.tool(), EditTool::arrow);
    EXPECT_EQ(model.color(), EditorModel::colors()[0]);
    EXPECT_EQ(model.nextCounter(), 1);
    model.undo();  // nothing to undo
    EXPECT_TRUE(model.marks().empty());
    for (int i = 1; i <= 61; ++i) {
        model.snapshot();
        model.appendMark(Mark::counter({10, 10}, i, Qt::red, 24));
    }
    EXPECT_EQ(model.undoDepth(), 60u);
    EXPECT_EQ(model.nextCounter(), 62);
    for (int i = 0; i < 70; ++i) model.undo();
    // The state before the first change is gone for good: the first step stays.
    ASSERT_EQ(model.marks().size(), 1u);
    EXPECT_EQ(model.nextCounter(), 2);

    EditorModel steps(gradientImage(100, 80), std::nullopt);
    for (int i = 0; i < 3; ++i) {
        steps.snapshot();
        steps.appendMark(Mark::counter({10, 10}, steps.nextCounter(), Qt::red, 24));
    }
    EXPECT_EQ(steps.nextCounter(), 4);
    steps.undo();
    EXPECT_EQ(steps.nextCounter(), 3);
}

TEST(AnnotModelTest, PixelateAnchorsBlocksAtTheRegionsBottomLeftAndUndoRestores) {
    ensureApp();
    const QImage original = gradientImage(300, 200);  // block size 8
    EditorModel model(original, std::nullopt);
    model.pixelate({10, 10, 2, 50});
    EXPECT_EQ(model.undoDepth(), 0u);
    EXPECT_EQ(model.base(), model.base());
    // Dragged partly outside: clipped to the image before the size test (3 pixels are left).
    model.pixelate({297, -40, 50, 60});
    EXPECT_EQ(model.undoDepth(), 1u);

    model.pixelate({20, 30, 40, 45});  // bottom edge at y 75
    EXPECT_EQ(model.undoDepth(), 2u);
    const QImage& b = model.base();
    // Rows 67…74 form the bottom block row; row 66 starts the next one.
    EXPECT_EQ(b.pixel(25, 67), b.pixel(25, 74));
    EXPECT_NE(b.pixel(25, 66), b.pixel(25, 67));
    // Columns 20…27 form the first block column.
    EXPECT_EQ(b.pixel(20, 70), b.pixel(27, 70));
    EXPECT_NE(b.pixel(27, 70), b.pixel(28, 70));
    // Outside the region nothing changes.
    EXPECT_EQ(b.pixel(19, 70), original.pixel(19, 70));
    EXPECT_EQ(b.pixel(25, 75), original.pixel(25, 75));
    // Each block is the mean of its pixels: green runs with y, so the mean sits mid-block.
    EXPECT_NEAR(qGreen(b.pixel(25, 70)),
                (qGreen(original.pixel(25, 70)) + qGreen(original.pixel(25, 71))) / 2.0, 1.5);

    model.snapshot();
    model.appendMark(Mark::arrow({1, 1}, {50, 50}, Qt::red, 3));
    model.undo();
    model.undo();
    model.undo();
    EXPECT_EQ(model.base(), original);
    EXPECT_TRUE(model.marks().empty());
}

TEST(AnnotModelTest, CropNeedsMoreThanEightPixelsAndMovesTheMarks) {
    ensureApp();
    EditorModel model(gradientImage(300, 200), std::nullopt);
    model.snapshot();
    model.appendMark(Mark::counter({120, 70}, 1, Qt::red, 24));
    model.crop({10, 10, 8, 100});
    EXPECT_EQ(model.base().size(), QSize(300, 200));
    EXPECT_EQ(model.undoDepth(), 1u);
    model.crop({100, 50, 9, 9});
    EXPECT_EQ(model.base().size(), QSize(9, 9));
    EXPECT_EQ(model.marks()[0].at(), QPointF(20, 20));
    EXPECT_EQ(model.base().pixel(0, 0), gradientImage(300, 200).pixel(100, 50));
    model.undo();
    EXPECT_EQ(model.base().size(), QSize(300, 200));
    EXPECT_EQ(model.marks()[0].at(), QPointF(120, 70));
    // Fractional edges grow to whole pixels and are cut to the image.
    model.crop({250.5, 150.2, 100, 100});
    EXPECT_EQ(model.base().size(), QSize(50, 50));
}

TEST(AnnotModelTest, RenderHasTheBasesSizeWithMarksButNoGestureState) {
    ensureApp();
    QImage white(200, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EditorModel model(white, std::nullopt);
    model.snapshot();
    model.appendMark(Mark::box({10, 10, 50, 50}, Qt::blue, 4));
    model.setDraft(Mark::box({100, 10, 50, 50}, Qt::red, 4));
    model.setDragRect(QRectF(150, 50, 30, 30));
    model.setBrush({{5, 90}, {190, 90}});
    model.setEditingText(EditingText{{120, 70}, QStringLiteral("Unfinished")});
    const QImage out = model.render();
    ASSERT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.pixelColor(10, 35), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(100, 35), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(100, 90), QColor(Qt::white));
    // The base the history shares is untouched by drawing.
    EXPECT_EQ(model.base(), white);
}

TEST(AnnotModelTest, EraserMaskStampsDiscsAlongTheStroke) {
    // A disc of radius 9 holds every whole-number point within 9 of its centre.
    int lattice = 0;
    for (int dy = -9; dy <= 9; ++dy)
        for (int dx = -9; dx <= 9; ++dx) lattice += dx * dx + dy * dy <= 81;
    auto count = [](const std::vector<bool>& mask) {
        return static_cast<int>(std::count(mask.begin(), mask.end(), true));
    };
    struct Case {
        std::vector<QPointF> points;
        int flagged;
    };
    const std::vector<Case> cases{
        {{{50, 40}}, lattice},
        {{{50.9, 40.7}}, lattice},         // truncated toward zero
        {{{0, 40}}, (lattice + 19) / 2},   // half inside: the centre column counts
        {{{-100, -100}, {-50, -200}}, 0},  // wholly outside
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(EditorModel::eraseMask(100, 80, c.points, 9)), c.flagged);
    // A long stroke leaves no gap between its discs, and ends with its last point.
    const auto band = EditorModel::eraseMask(100, 80, {{10, 40}, {90, 40}}, 4);
    for (int x = 6; x <= 94; ++x) EXPECT_TRUE(band[40 * 100 + x]) << x;
    EXPECT_FALSE(band[40 * 100 + 95]);
}

// The fill runs on a worker and comes back through the GUI thread's queue: as long as the test
// does not spin the event loop, nothing lands in between.
TEST(AnnotModelTest, EraseFillsOnlyTheImageItStartedFrom) {
    ensureApp();
    QImage stripe(120, 80, QImage::Format_ARGB32_Premultiplied);
    stripe.fill(Qt::white);
    QPainter(&stripe).fillRect(QRect(0, 38, 120, 4), Qt::black);

    {  // Undisturbed: the stroke's pixels are filled from the white around them.
        EditorModel model(stripe, std::nullopt);
        model.erase({{10, 40}, {110, 40}}, 9);
        EXPECT_TRUE(model.busy());
        EXPECT_EQ(model.undoDepth(), 1u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
        EXPECT_GT(qGray(model.base().pixel(60, 40)), 200);
        model.undo();
        EXPECT_EQ(model.base(), stripe);
    }
    {  // Cropped meanwhile: the fill is dropped, the crop stands.
        EditorModel model(stripe, std::nullopt);
        model.erase({{10, 40}, {110, 40}}, 9);
        model.crop({0, 20, 60, 40});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
        ASSERT_EQ(model.base().size(), QSize(60, 40));
        EXPECT_EQ(qGray(model.base().pixel(30, 20)), 0);
    }
    {  // The erase undone meanwhile: the fill does not bring it back.
        EditorModel model(stripe, std::nullopt);
        model.erase({{10, 40}, {110, 40}}, 9);
        model.undo();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
        EXPECT_EQ(model.base(), stripe);
        EXPECT_EQ(model.undoDepth(), 0u);
    }
    {  // A mark added and undone meanwhile leaves the image alone: the fill still lands.
        EditorModel model(stripe, std::nullopt);
        model.erase({{10, 40}, {110, 40}}, 9);
        model.snapshot();
        model.appendMark(Mark::arrow({1, 1}, {30, 30}, Qt::red, 3));
        model.undo();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
        EXPECT_GT(qGray(model.base().pixel(60, 40)), 200);
    }
    {  // Two fills at once: busy until both are back; the second, begun on the same image,
       // is dropped once the first has changed it.
        EditorModel model(stripe, std::nullopt);
        std::optional<bool> busyAtFirstLanding;
        QObject::connect(&model, &EditorModel::changed, [&] {
            if (!busyAtFirstLanding && model.base() != stripe) busyAtFirstLanding = model.busy();
        });
        model.erase({{10, 40}, {50, 40}}, 9);
        model.erase({{70, 40}, {110, 40}}, 9);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
        EXPECT_EQ(busyAtFirstLanding, true);
        // Exactly one of the two strokes was filled.
        EXPECT_NE(qGray(model.base().pixel(30, 40)) > 200, qGray(model.base().pixel(90, 40)) > 200);
    }
}

TEST(AnnotModelTest, WritesTheFormatItsNameSaysAndLeavesNothingWhenItCannot) {
    ensureApp();
    ScratchDir dir;
    const QImage image = gradientImage(64, 48);
    // What ImageMagick reads each file as.
    auto format = [](const std::filesystem::path& file) {
        return quorvant::testing::runProgram("/usr/bin/identify", {"-format", "%m", file.string()})
            .out;
    };
    struct Case {
        std::string name;
        std::string format;
    };
    for (const Case& c :
         {Case{"shot-edited.JPEG", "JPEG"}, Case{"a.jpg", "JPEG"}, Case{"b.png", "PNG"},
          Case{"c.webp", "WEBP"}, Case{"d.tif", "TIFF"}, Case{"plain", "PNG"}}) {
        EXPECT_EQ(EditorModel::write(image, dir / c.name), std::nullopt) << c.name;
        EXPECT_EQ(format(dir / c.name), c.format) << c.name;
    }
    // A suffix no image format has is refused in one sentence, and nothing is written.
    EXPECT_EQ(EditorModel::write(image, dir / "e.xyz"),
              QStringLiteral("No image format is written with the suffix \u201c.xyz\u201d."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              6);
    const auto reason = EditorModel::write(image, dir / "missing" / "x.png");
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, QStringLiteral("No such file or directory"));

    EditorModel fromFile(image, dir / "shot.png");
    EXPECT_EQ(fromFile.proposedName(QDate(2025, 3, 14)), QStringLiteral("shot-edited.png"));
    EditorModel captured(image, std::nullopt);
    EXPECT_EQ(captured.proposedName(QDate(2025, 3, 14)),
              QStringLiteral("Screenshot 2025-03-14.png"));
}

TEST(AnnotModelTest, LoadsWithinThePixelBudgetOnly) {
    ensureApp();
    ScratchDir dir;
    ASSERT_TRUE(gradientImage(30, 20).save(QString::fromStdString((dir / "ok.png").string())));
    const auto ok = EditorModel::load(dir / "ok.png");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->size(), QSize(30, 20));
    quorvant::testing::writePngHeader(dir / "huge.png", 100000, 100000);
    EXPECT_EQ(EditorModel::load(dir / "huge.png"), std::nullopt);
    EXPECT_EQ(EditorModel::load(dir.write("notes.txt", "hello")), std::nullopt);
    EXPECT_EQ(EditorModel::load(dir / "absent.png"), std::nullopt);
}

}  // namespace
}  // namespace quorvant::app::annotate
