// The annotation editor's marks (arrows, boxes, ellipses, highlights, text, pen strokes, numbered
// steps) and its ten tools. One drawing routine serves the canvas and the saved image, so what the
// person sees is what is exported. Geometry is in image pixels, origin top-left, y downwards.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace quorvant::app::annotate {

enum class MarkKind { arrow, rect, ellipse, highlight, text, pen, counter };

// One annotation. Which fields matter depends on `kind`: arrow (from, to, width), rect, ellipse
// and highlight (rect; highlight has no width), text (at, text, size), pen (points, width),
// counter (at, number, size).
struct Mark {
    MarkKind kind = MarkKind::arrow;
    QUuid id;
    QPointF from, to;
    QRectF rect;
    QString text;
    std::vector<QPointF> points;
    std::int64_t number = 0;
    QColor color;
    double width = 0;  // the stroke width; for text and steps, the size

    static Mark arrow(QPointF from, QPointF to, QColor color, double width);
    static Mark box(QRectF rect, QColor color, double width);
    static Mark ellipse(QRectF rect, QColor color, double width);
    static Mark highlight(QRectF rect, QColor color);
    static Mark label(QPointF at, QString text, QColor color, double size);
    static Mark pen(std::vector<QPointF> points, QColor color, double width);
    static Mark counter(QPointF at, std::int64_t number, QColor color, double size);

    // Text and steps keep their position in `from`.
    QPointF at() const { return from; }
    double size() const { return width; }

    // The same mark (same id) moved by (dx, dy): every point and each rectangle's origin.
    Mark offset(double dx, double dy) const;

    // Draws into `painter`, whose transform makes one unit one image pixel with y downwards. The
    // painter's state is restored afterwards.
    void draw(QPainter& painter) const;
};

// The outline text of colour `color` gets: black on a bright colour (largest sRGB component
// above 0.6), else white.
QColor textOutline(const QColor& color);
// The semibold desktop UI font, at 100 pixels: drawing scales its outlines to each mark's size.
QFont markFont();

// Forgets the arrow shadows and text outlines kept for repainting (when the last editor closed).
void dropMarkCaches();

enum class EditTool { arrow, rect, ellipse, highlight, text, pen, counter, pixelate, erase, crop };

struct EditToolInfo {
    EditTool tool;
    std::string_view rawValue;
    std::string_view help;
    std::string_view symbol;
    char key;
};

// The ten tools in toolbar order.
const std::array<EditToolInfo, 10>& editTools();
const EditToolInfo& info(EditTool tool);
// The tool of a raw value ("arrow" … "crop"); none for anything else.
std::optional<EditTool> editTool(std::string_view rawValue);
// The tool a plain key selects, looked up in toolbar order.
std::optional<EditTool> toolForKey(QChar key);

}  // namespace quorvant::app::annotate
