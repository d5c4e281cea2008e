/*
 * Builds annotation marks and paints them in image pixels. A factory fills the fields its kind
 * needs, and draw reads them back by kind, so `width` is a stroke width for shapes but the text
 * size of a label and the diameter of a counter. Blurred arrow shadows and glyph outlines are
 * costly, so they are kept in static maps shared by all marks until a limit is passed or
 * dropMarkCaches empties them. The maps have no lock, so marks must not be drawn on two threads at
 * once. A fixed table describes the tools for lookup by value, name or key.
 */
#include "app/annotate/Mark.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace quorvant::app::annotate {

namespace {

// The fresh id keeps two marks with equal geometry distinct. Geometry fields keep their defaults
// until the calling factory sets those its kind uses.
Mark make(MarkKind kind, QColor color, double width) {
    Mark m;
    m.kind = kind;
    m.id = QUuid::createUuid();
    m.color = color;
    m.width = width;
    return m;
}

// Blurs the alpha of a premultiplied ARGB image in place: three box passes each way, which
// come close to a Gaussian of standard deviation `sigma` pixels.
void blurAlpha(QImage& image, double sigma) {
    // A box of n pixels has variance (n² - 1) / 12, so three of them reach sigma² when n = sqrt(4
    // sigma² + 1), and the radius is (n - 1) / 2. Sigma 2 gives 1.56, rounded to 2. The minimum of
    // 1 means that even sigma 0 blurs a little.
    const int radius =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height();
    std::vector<int> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(row[x]);
    }
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    // Blurs `lines` runs of `count` values lying `stride` apart, so the same code serves rows
    // (stride 1) and columns (stride w).
    auto pass = [&](int count, int stride, int lines, int lineStride) {
        for (int l = 0; l < lines; ++l) {
            int* base = alpha.data() + static_cast<std::size_t>(l) * lineStride;
            // Results overwrite the source, while the running sum still needs the old values,
            // hence the copy.
            for (int i = 0; i < count; ++i) line[i] = base[static_cast<std::size_t>(i) * stride];
            int sum = 0;
            const int span = 2 * radius + 1;
            // Positions outside the image count as 0 but the divisor stays the full span, so alpha
            // fades at the border. The caller must leave a margin around the shape.
            for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < count) ? line[i] : 0;
            for (int i = 0; i < count; ++i) {
                base[static_cast<std::size_t>(i) * stride] = sum / span;
                // The window slides by one: one value leaves and one enters, so the cost does not
                // grow with the radius. With radius 2, the step from 0 to 1 drops nothing and adds
                // line[3].
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[out];
                if (in < count) sum += line[in];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(w, 1, h, w);
        pass(h, w, w, 1);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Black at a quarter of the shape's opacity.
            const int a = alpha[static_cast<std::size_t>(y) * w + x] / 4;
            // Black is valid premultiplied data at any alpha. An opaque 255 becomes 63.
            row[x] = qRgba(0, 0, 0, a);
        }
    }
}

struct ArrowGeometry {
    QPointF shaftEnd;
    QPolygonF head;
};

// The head is a triangle with its tip on `to` and sides of 4.5 widths, each π/7 off the shaft. The
// shaft stops 0.8 of a side before the tip, just inside the head, whose base lies at 0.9, so its
// round cap stays hidden. For width 4 the side is 18, the shaft ends 14.4 from the tip and the
// base is 16.2 from it. With both points equal, atan2 gives 0 and the arrow points right.
ArrowGeometry arrowGeometry(const Mark& m) {
    const double angle = std::atan2(m.to.y() - m.from.y(), m.to.x() - m.from.x());
    const double head = 4.5 * m.width;
    const double spread = std::numbers::pi / 7;
    ArrowGeometry g;
    g.shaftEnd = {m.to.x() - std::cos(angle) * 0.8 * head, m.to.y() - std::sin(angle) * 0.8 * head};
    g.head << m.to
           << QPointF(m.to.x() - head * std::cos(angle - spread),
                      m.to.y() - head * std::sin(angle - spread))
           << QPointF(m.to.x() - head * std::cos(angle + spread),
                      m.to.y() - head * std::sin(angle + spread));
    return g;
}

// Draws both the visible arrow and the mask of its shadow, which keeps their shapes identical.
void paintArrowShape(QPainter& p, const Mark& m, const ArrowGeometry& g, const QColor& color) {
    p.setPen(QPen(color, m.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(m.from, g.shaftEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(g.head, Qt::WindingFill);
}

struct Shadow {
    QImage image;
    QRectF place;  // where it goes, in image pixels
};

// The arrow's shadow: its shape blurred by the width, black at 0.25, 0.3 widths lower. Blurring
// is the costly part, so shadows are kept by geometry; a blurred shadow needs no more than one
// mask pixel per standard deviation (drawn with smooth scaling), which keeps long arrows on
// large images cheap to make and to draw.
using ShadowKey = std::array<double, 5>;
struct ShadowCache {
    std::map<ShadowKey, Shadow> shadows;
    // The sum of sizeInBytes over `shadows`; it must change together with the map.
    qsizetype bytes = 0;
};
ShadowCache& shadowCache() {
    static ShadowCache cache;
    return cache;
}

// Outlines are kept by text.
std::map<QString, QPainterPath>& outlineCache() {
    static std::map<QString, QPainterPath> outlines;
    return outlines;
}

// Up to 256 shadows and 32 MB of them: a few long arrows on a large picture are enough to fill
// that, and the editor only repaints the marks it shows.
constexpr std::size_t kMaxShadows = 256;
constexpr qsizetype kMaxShadowBytes = qsizetype(32) << 20;

// The reference stays valid when other shadows are added, since map nodes do not move, but a later
// call may clear the cache, so use it at once. The key leaves out the colour because the shadow is
// black whatever the arrow's colour.
const Shadow& arrowShadow(const Mark& m, const ArrowGeometry& g) {
    ShadowCache& cache = shadowCache();
    const ShadowKey key{m.from.x(), m.from.y(), m.to.x(), m.to.y(), m.width};
    if (auto it = cache.shadows.find(key); it != cache.shadows.end()) return it->second;

    const double sigma = std::max(m.width, 0.0) / 2;
    QRectF bounds = QRectF(m.from, m.to).normalized().united(g.head.boundingRect());
    // Three widths are six standard deviations, room for the blur to fade out; the 2 pixels cover
    // thin arrows.
    bounds.adjust(-3 * m.width - 2, -3 * m.width - 2, 3 * m.width + 2, 3 * m.width + 2);
    // Width 8 gives sigma 4 and a mask at a quarter of the size, where the blur is 1 mask pixel.
    // Above 4 million pixels both sides shrink further, by the square root of the excess: 16
    // million would halve the scale.
    double scale = sigma > 1 ? 1 / sigma : 1.0;
    const double pixels = bounds.width() * bounds.height() * scale * scale;
    if (pixels > 4e6) scale *= std::sqrt(4e6 / pixels);
    const QSize size(std::max(1, static_cast<int>(std::ceil(bounds.width() * scale))),
                     std::max(1, static_cast<int>(std::ceil(bounds.height() * scale))));
    Shadow shadow;
    shadow.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    shadow.image.fill(Qt::transparent);
    {
        QPainter p(&shadow.image);
        p.setRenderHint(QPainter::Antialiasing);
        // Points go through the translation first and the scale second, so the corner of `bounds`
        // lands on mask pixel 0, 0.
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        paintArrowShape(p, m, g, Qt::black);
    }
    blurAlpha(shadow.image, sigma * scale);
    // Uses the rounded-up mask size divided by the scale, not `bounds`, so that rounding does not
    // stretch the shadow.
    shadow.place =
        QRectF(bounds.x(), bounds.y() + 0.3 * m.width, size.width() / scale, size.height() / scale);
    const qsizetype bytes = shadow.image.sizeInBytes();
    // Everything goes at once instead of the oldest first; shadows still needed are made again at
    // the next repaint.
    if (cache.shadows.size() >= kMaxShadows || cache.bytes + bytes > kMaxShadowBytes) {
        cache.shadows.clear();
        cache.bytes = 0;
    }
    cache.bytes += bytes;
    return cache.shadows.emplace(key, std::move(shadow)).first->second;
}

// The outline of `text` in the mark font at `size` pixels, its line's top-left corner at `at`.
QPainterPath textPath(const QString& text, double size, QPointF at, QSizeF* measured = nullptr) {
    // Made once, at first use, when a QGuiApplication must already exist.
    static const QFont font = markFont();
    static const QFontMetricsF metrics(font);
    // Laying out glyph outlines is the costly part of drawing text, and a canvas repaints the
    // same few labels and step numbers over and over: outlines are kept by text.
    std::map<QString, QPainterPath>& outlines = outlineCache();
    auto it = outlines.find(text);
    if (it == outlines.end()) {
        if (outlines.size() > 512) outlines.clear();
        QPainterPath outline;
        // addText places the baseline, so moving it down by the ascent puts the top of the line at
        // y = 0.
        outline.addText(0, metrics.ascent(), font, text);
        it = outlines.emplace(text, std::move(outline)).first;
    }
    const QPainterPath& path = it->second;
    // Outlines are laid out at the 100 pixels set in markFont, so size 55 scales by 0.55. The two
    // numbers must change together.
    const double k = size / 100;
    if (measured) *measured = QSizeF(metrics.horizontalAdvance(text) * k, metrics.height() * k);
    QTransform t;
    t.translate(at.x(), at.y());
    t.scale(k, k);
    return t.map(path);
}

}  // namespace

QFont markFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(100);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor textOutline(const QColor& color) {
    if (!color.isValid()) return Qt::white;
    const QColor rgb = color.toRgb();
    // Brightness is the strongest channel, not perceived lightness: pure blue counts as 1.0 and
    // gets a black outline, a grey of 0.5 a white one.
    const double brightness = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
    // Colours keep 16 bits a channel: anything within half a step of 0.6 is 0.6.
    return brightness > 0.6 + 0.5 / 65535 ? Qt::black : Qt::white;
}

Mark Mark::arrow(QPointF from, QPointF to, QColor color, double width) {
    Mark m = make(MarkKind::arrow, color, width);
    m.from = from;
    m.to = to;
    return m;
}

Mark Mark::box(QRectF rect, QColor color, double width) {
    Mark m = make(MarkKind::rect, color, width);
    m.rect = rect;
    return m;
}

Mark Mark::ellipse(QRectF rect, QColor color, double width) {
    Mark m = make(MarkKind::ellipse, color, width);
    m.rect = rect;
    return m;
}

Mark Mark::highlight(QRectF rect, QColor color) {
    Mark m = make(MarkKind::highlight, color, 0);
    m.rect = rect;
    return m;
}

Mark Mark::label(QPointF at, QString text, QColor color, double size) {
    Mark m = make(MarkKind::text, color, size);
    m.from = at;
    m.text = std::move(text);
    return m;
}

Mark Mark::pen(std::vector<QPointF> points, QColor color, double width) {
    Mark m = make(MarkKind::pen, color, width);
    m.points = std::move(points);
    return m;
}

Mark Mark::counter(QPointF at, std::int64_t number, QColor color, double size) {
    Mark m = make(MarkKind::counter, color, size);
    m.from = at;
    m.number = number;
    return m;
}

// Moves every geometry field whatever the kind, since draw ignores those a kind does not use. The
// copy keeps its id.
Mark Mark::offset(double dx, double dy) const {
    Mark m = *this;
    const QPointF d(dx, dy);
    m.from += d;
    m.to += d;
    m.rect.translate(d);
    for (QPointF& p : m.points) p += d;
    return m;
}

void Mark::draw(QPainter& p) const {
    // Keeps the brush, hints and composition mode from leaking into the next mark. Cases must
    // leave by break, not return, to reach the matching restore.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPen stroke(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
        case MarkKind::arrow: {
            const ArrowGeometry g = arrowGeometry(*this);
            if (width > 0) {
                const Shadow& shadow = arrowShadow(*this, g);
                p.save();
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(shadow.place, shadow.image);
                p.restore();
            }
            paintArrowShape(p, *this, g, color);
            break;
        }
        case MarkKind::rect: {
            const QRectF r = rect.normalized();
            // The corner radius is the width, but never more than half the shorter side.
            const double radius = std::min(width, std::min(r.width(), r.height()) / 2);
            p.setPen(stroke);
            p.drawRoundedRect(r, radius, radius);
            break;
        }
        case MarkKind::ellipse:
            p.setPen(stroke);
            p.drawEllipse(rect.normalized());
            break;
        case MarkKind::highlight: {
            QColor fill = color;
            // Replaces any alpha the colour had. Multiply can only darken, so dark text under the
            // highlight stays readable.
            fill.setAlphaF(0.35f);
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(rect.normalized(), fill);
            break;
        }
        case MarkKind::text: {
            const QPainterPath path = textPath(text, width, from);
            p.fillPath(path, color);
            p.strokePath(path, QPen(textOutline(color), 0.025 * width, Qt::SolidLine, Qt::RoundCap,
                                    Qt::RoundJoin));
            break;
        }
        case MarkKind::pen:
            if (points.empty()) break;
            p.setPen(stroke);
            // drawPolyline draws nothing for a single point, so a mere click becomes a dot through
            // the round cap.
            if (points.size() == 1) {
                p.drawPoint(points.front());
            } else {
                p.drawPolyline(points.data(), static_cast<int>(points.size()));
            }
            break;
        case MarkKind::counter: {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // Here `from` is the centre, while for text it is the top-left corner.
            p.drawEllipse(QRectF(from.x() - width / 2, from.y() - width / 2, width, width));
            const QString number = QString::number(this->number);
            QSizeF measured;
            // This call only measures, because the corner that centres the number depends on its
            // size. The second call finds the outline in the cache.
            textPath(number, 0.55 * width, {}, &measured);
            const QPainterPath label =
                textPath(number, 0.55 * width,
                         {from.x() - measured.width() / 2, from.y() - measured.height() / 2});
            p.fillPath(label, Qt::white);
            break;
        }
    }
    p.restore();
}

// The rows must follow the order of the EditTool values, because info uses the value as an index.
const std::array<EditToolInfo, 10>& editTools() {
    static const std::array<EditToolInfo, 10> tools{{
        {EditTool::arrow, "arrow", "Arrow (A)", "arrow.up.right", 'a'},
        {EditTool::rect, "rect", "Box (R)", "rectangle", 'r'},
        {EditTool::ellipse, "ellipse", "Ellipse (O)", "circle", 'o'},
        {EditTool::highlight, "highlight", "Highlight (H)", "highlighter", 'h'},
        {EditTool::text, "text", "Text (T)", "textformat", 't'},
        {EditTool::pen, "pen", "Pen (P)", "scribble", 'p'},
        {EditTool::counter, "counter", "Step number (N)", "1.circle", 'n'},
        {EditTool::pixelate, "pixelate", "Pixelate (B)", "squareshape.split.3x3", 'b'},
        {EditTool::erase, "erase", "Erase object (E)", "eraser", 'e'},
        {EditTool::crop, "crop", "Crop (C)", "crop", 'c'},
    }};
    return tools;
}

const EditToolInfo& info(EditTool tool) {
    return editTools()[static_cast<std::size_t>(tool)];
}

std::optional<EditTool> editTool(std::string_view rawValue) {
    for (const EditToolInfo& t : editTools())
        if (t.rawValue == rawValue) return t.tool;
    return std::nullopt;
}

// The match is exact and the table holds lower-case letters, so 'A' finds nothing unless the
// caller lowers it first.
std::optional<EditTool> toolForKey(QChar key) {
    for (const EditToolInfo& t : editTools())
        if (key == QLatin1Char(t.key)) return t.tool;
    return std::nullopt;
}

// Costs only time, as both caches refill on demand. Assigning a fresh ShadowCache resets the byte
// count along with the map.
void dropMarkCaches() {
    shadowCache() = {};
    outlineCache().clear();
}

}  // namespace quorvant::app::annotate
