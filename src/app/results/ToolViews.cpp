/*
 * Builds result views that are tied to one kind of tool output: a colour swatch, a contrast card,
 * a strength meter, CSS previews and a type scale. The constructors of the first three parse the
 * output text through OutputShape and assemble child widgets, with fixed fallbacks where parsing
 * yields nothing. CssStage instead keeps the CSS text and parses it again while painting:
 * paintEvent draws the backdrop with paintStage, then the sample with paintSample, which calls
 * paintStage a second time for the glass card. The blur and shadow helpers work on offscreen
 * images measured in device pixels, while the other drawing uses logical coordinates. The type
 * scale measures its rows first and must paint them with the same heights.
 */
#include "app/results/ToolViews.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/design/Symbols.hpp"

namespace quorvant::app::results {

namespace {

// A fixed-size widget drawn by a function.
class Painted : public QWidget {
  public:
    // The function runs again on each repaint, long after the constructor that supplied it has
    // returned, so it has to own what it draws with; callers capture by value. The widget is
    // passed in so that theme colours and the pixel ratio are looked up at paint time.
    Painted(QSize size, std::function<void(QPainter&, QWidget*)> paint) : paint_(std::move(paint)) {
        setFixedSize(size);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter, this);
    }

  private:
    std::function<void(QPainter&, QWidget*)> paint_;
};

// A pen straddles its path, so the path moves in by half the pen width and the radius shrinks by
// the same amount. Width 1 and radius 8 give an inset of 0.5 and a radius of 7.5, and the stroke's
// outer edge lands on `rect`. Save and restore leave the caller's pen and brush as they were,
// which the contrast card relies on for its button text.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                  qreal width = 1) {
    painter.save();
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    const qreal h = width / 2;
    painter.drawRoundedRect(rect.adjusted(h, h, -h, -h), std::max<qreal>(0, radius - h),
                            std::max<qreal>(0, radius - h));
    painter.restore();
}

// Filling a path takes the brush as an argument and ignores the painter's pen, so no outline
// appears and the caller's state is untouched.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, brush);
}

}  // namespace

// ---- ColorResult ----

ColorResult::ColorResult(const std::string& output, Env env, QWidget* parent) : QWidget(parent) {
    // The first colour in the output wins; output without one shows black.
    const auto found = OutputShape::colors(output);
    color_ = colorFromHex(found.empty() ? std::string("#000000") : found.front());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    // A local copy lets the paint functions capture the colour itself rather than `this`.
    const QColor color = color_;
    left->addWidget(new Painted(QSize(140, 140), [color](QPainter& p, QWidget* w) {
        fillRounded(p, QRectF(0, 0, 140, 140), 8, color);
        strokeInside(p, QRectF(0, 0, 140, 140), 8, tokenColor(Token::border, w));
    }));
    left->addWidget(new Painted(QSize(140, 40), [color](QPainter& p, QWidget*) {
        const QColor backs[] = {Qt::white, Qt::black};
        for (int i = 0; i < 2; ++i) {
            // Two boxes of 68 with a gap of 4 span 0 to 68 and 72 to 140, the same width as the
            // swatch above.
            const QRectF box(i * 72, 0, 68, 40);
            fillRounded(p, box, 6, backs[i]);
            p.setFont(faceFont(Face::semiBold, 18));
            p.setPen(color);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("Aa"));
        }
    }));
    left->addStretch(1);
    row->addLayout(left);
    // The forms below the swatch are rows of their own, whatever the tool.
    const OutputShape shape = OutputShape::detect({}, {}, output);
    // Only key-value output gets a grid. Otherwise the stretch takes the spare width, so the
    // swatch column stays at the left.
    if (const auto* kv = shape.as<OutputShape::KeyValue>()) {
        grid_ = new KVGrid(kv->sections, std::move(env));
        row->addWidget(grid_, 1, Qt::AlignTop);
    } else {
        row->addStretch(1);
    }
}

// ---- ContrastResult ----

ContrastResult::ContrastResult(const std::string& input, const std::string& output, QWidget* parent)
    : QWidget(parent) {
    // The colours come from the input, not the output: first the foreground, then the background.
    // With one colour the background is white; with none the pair is black on white.
    const auto found = OutputShape::colors(input);
    const std::string fg = found.empty() ? "#000000" : found[0];
    const std::string bg = found.size() < 2 ? "#FFFFFF" : found[1];
    foreground_ = colorFromHex(fg);
    background_ = colorFromHex(bg);
    colors_ = qs(fg) + QStringLiteral(" on ") + qs(bg);
    const auto parsed = OutputShape::contrast(output);
    if (parsed) ratio_ = qs(parsed->ratio);

    auto* layout = column(this, 0, 16);
    const QFont body = faceFont(Face::regular, 13), large = faceFont(Face::semiBold, 24),
                button = faceFont(Face::medium, 13);
    // This sum mirrors the steps of `y` in the paint function below: padding 24, body line, gap 8,
    // large line, gap 8, button 28, padding 24. A change to one needs the same change to the
    // other, or the button is cut off or the padding becomes uneven.
    const qreal cardHeight =
        24 + QFontMetricsF(body).height() + 8 + QFontMetricsF(large).height() + 8 + 28 + 24;
    const QColor fgc = foreground_, bgc = background_;
    // The width of 10 is a placeholder that is released below. `[=]` copies the fonts and the
    // local colours; naming a member here would capture `this` instead.
    auto* card = new Painted(QSize(10, static_cast<int>(std::ceil(cardHeight))), [=](QPainter& p,
                                                                                     QWidget* w) {
        const QRectF box(QRectF(w->rect()));
        fillRounded(p, box, 8, bgc);
        strokeInside(p, box, 8, tokenColor(Token::border, w));
        p.setPen(fgc);
        qreal y = 24;
        p.setFont(body);
        const qreal bodyH = QFontMetricsF(body).height();
        p.drawText(QRectF(24, y, box.width() - 48, bodyH), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("The quick brown fox jumps over the lazy dog."));
        y += bodyH + 8;
        p.setFont(large);
        const qreal largeH = QFontMetricsF(large).height();
        p.drawText(QRectF(24, y, box.width() - 48, largeH), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Large text sample"));
        y += largeH + 8;
        const QPixmap star = design::Symbols::render("star.fill", fgc, 14, w->devicePixelRatioF());
        // The 14 px star is centred against the button of height 28: (28 - 14) / 2 = 7. The button
        // then starts at 24 + 14 + 8 = 46.
        if (!star.isNull()) p.drawPixmap(QPointF(24, y + 7), star);
        p.setFont(button);
        const qreal bw = QFontMetricsF(button).horizontalAdvance(QStringLiteral("Button")) + 24;
        const QRectF pill(24 + 14 + 8, y, bw, 28);
        strokeInside(p, pill, 6, fgc);
        p.drawText(pill, Qt::AlignCenter, QStringLiteral("Button"));
    });
    // Painted fixes both dimensions. These calls free the width so the card stretches with the
    // layout, while the height stays fixed.
    card->setMinimumWidth(0);
    card->setMaximumWidth(QWIDGETSIZE_MAX);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(card);

    auto* ratioLine = new QHBoxLayout;
    ratioLine->setSpacing(8);
    ratioLine->addWidget(new Text(ratio_, Face::semiBold, 28, Token::gray1000, true), 0,
                         Qt::AlignBottom);
    auto* colorsLabel = new Text(colors_, Face::regular, 11, Token::gray900);
    // Both labels are aligned at the bottom, and the margin raises the small text towards the
    // baseline of the 28-size ratio.
    colorsLabel->setContentsMargins(0, 0, 0, 6);
    ratioLine->addWidget(colorsLabel, 0, Qt::AlignBottom);
    ratioLine->addStretch(1);
    layout->addLayout(ratioLine);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    if (parsed) {
        for (const auto& r : parsed->rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            auto* label = new Text(qs(r.label), Face::regular, 13, Token::gray1000);
            // A common label width makes the pills of all rows start at the same x.
            label->setFixedWidth(120);
            line->addWidget(label);
            for (const auto& [level, passed] : r.levels) {
                auto* pill = new Pill(
                    qs(level) + (passed ? QStringLiteral(" Pass") : QStringLiteral(" Fail")),
                    passed ? Token::green : Token::red);
                pills_.push_back(pill);
                line->addWidget(pill);
            }
            line->addStretch(1);
            rows->addLayout(line);
        }
    }
    layout->addLayout(rows);
}

// ---- StrengthResult ----

int StrengthMeter::filledFor(double fraction) {
    // Counts the segments whose start lies below the fraction, so a partly reached segment counts
    // as filled. 0.3 gives 1.2, which is above 0 and 1, hence 2; exactly 0.5 gives 2, not 3; zero
    // gives none. segmentColor uses the same boundary, and the two must stay in step.
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (fraction * 4 > i) ++n;
    }
    return n;
}

StrengthMeter::StrengthMeter(double fraction, QColor color, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(std::move(color)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StrengthMeter::setShown(double progress) {
    // The progress is stored as given; segmentColor clamps it when painting.
    shown_ = progress;
    update();
}

QColor StrengthMeter::segmentColor(int i) const {
    const QColor off = tokenColor(Token::gray200, this);
    // Segments beyond the fraction keep the off colour whatever the progress. The lit ones blend
    // from off to full colour together, not one after another: at progress 0.5 each is halfway.
    if (fraction_ * 4 <= i) return off;
    const double t = std::clamp(shown_, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(off.redF() + (color_.redF() - off.redF()) * t),
                            static_cast<float>(off.greenF() + (color_.greenF() - off.greenF()) * t),
                            static_cast<float>(off.blueF() + (color_.blueF() - off.blueF()) * t));
}

void StrengthMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three gaps of 4 are taken off before dividing. A width of 212 gives segments of 50, starting
    // at 0, 54, 108 and 162.
    const qreal w = (width() - 3 * 4) / 4.0;
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(segmentColor(i));
        painter.drawRoundedRect(QRectF(i * (w + 4), 0, w, 6), 3, 3);
    }
}

Token StrengthResult::tokenFor(double bits) {
    // The limits belong to the next band up: 40 is already amber and 64 already green. The legend
    // text in the StrengthResult constructor repeats these numbers and has to change with them.
    if (bits < 40) return Token::red;
    if (bits < 64) return Token::amber;
    return Token::green;
}

StrengthResult::StrengthResult(const std::string& output, Env env, QWidget* parent)
    : QWidget(parent), env_(withDefaults(std::move(env))) {
    const auto parsed = OutputShape::strength(output);
    // Output that can't be parsed counts as 0 bits with an empty verdict, so the meter is empty
    // and the colour red.
    const std::string verdict = parsed ? parsed->verdict : std::string();
    const double bits = parsed ? parsed->bits : 0;
    token_ = tokenFor(bits);
    // 128 bits fill the meter. 64 bits give 0.5 and two segments; 40 bits give 0.3125, which
    // reaches into the second segment and so also shows two.
    const double fraction = std::min(1.0, bits / 128);
    std::string remainder;
    // Only the first line belongs to the card. What follows it is shown below; without a line
    // break the remainder stays empty.
    if (const auto cut = output.find('\n'); cut != std::string::npos)
        remainder = output.substr(cut + 1);

    auto* layout = column(this, 0, 16);
    auto* card = new Inset;
    auto* inner = column(card, 16, 8);
    auto* head = new QHBoxLayout;
    verdict_ = new Text(qs(verdict), Face::semiBold, 28, token_);
    head->addWidget(verdict_, 0, Qt::AlignBottom);
    head->addStretch(1);
    // Casting an infinite or NaN value to an integer is undefined, hence the check. Truncating
    // keeps the number in line with the verdict colour: 63.9 reads "63 bits" and is amber, where
    // rounding would show 64 beside the colour for less.
    const double whole = std::isfinite(bits) ? std::trunc(bits) : 0;
    bits_ = new Text(QString::number(static_cast<long long>(whole)) + QStringLiteral(" bits"),
                     Face::medium, 13, Token::gray900);
    bits_->setContentsMargins(0, 0, 0, 5);
    head->addWidget(bits_, 0, Qt::AlignBottom);
    inner->addLayout(head);
    meter_ = new StrengthMeter(fraction, tokenColor(token_, this));
    inner->addWidget(meter_);
    inner->addWidget(new Text(QStringLiteral("Weak < 40 bits · Fair < 64 · Strong ≥ 64"),
                              Face::regular, 11, Token::gray900));
    layout->addWidget(card);

    // The rest becomes a grid if it reads as key-value rows and plain text otherwise. A remainder
    // of nothing but white space adds no widget.
    const OutputShape below = OutputShape::detect({}, {}, remainder);
    if (const auto* kv = below.as<OutputShape::KeyValue>()) {
        grid_ = new KVGrid(kv->sections, env_);
        layout->addWidget(grid_);
    } else if (!QString::fromStdString(remainder).trimmed().isEmpty()) {
        remainder_ = new Text(qs(remainder), Face::regular, 13, Token::gray900, true, true);
        layout->addWidget(remainder_);
    }
}

void StrengthResult::showEvent(QShowEvent*) {
    // Show events come again whenever the widget is hidden and reshown; the flag makes the fill
    // animate on the first one only.
    if (started_) return;
    started_ = true;
    // The guarded pointer turns null if the meter is destroyed, so a late animation step does
    // nothing instead of touching a dead widget.
    QPointer<StrengthMeter> meter(meter_);
    tween(this, env_.scheduler, animationMs, env_.reduceMotion, [meter](double p) {
        if (meter) meter->setShown(p);
    });
}

// ---- CSS previews ----

void blurImage(QImage& image, int radius) {
    // Blurs in place with box averages along rows and then columns. `radius` is in image pixels;
    // zero, a negative value or a null image leaves the image unchanged.
    if (radius <= 0 || image.isNull()) return;
    // The 32-bit format is what lets scan lines be read as QRgb. Premultiplied channels can be
    // averaged separately without transparent pixels bleeding their colour into the edges.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    std::vector<int> sums;
    std::vector<QRgb> line;
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        line.resize(length);
        for (int k = 0; k < count; ++k) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(k))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[k];
            };
            // The averages are written back over the same pixels, so the originals are copied
            // first; the window still needs values to the left that have already been replaced.
            for (int i = 0; i < length; ++i) line[i] = at(i);
            int a = 0, r = 0, g = 0, b = 0;
            const int window = radius * 2 + 1;
            auto add = [&](int i, int sign) {
                // Positions past either end repeat the border pixel, so the window always holds
                // the same number of samples and the edges don't darken.
                const QRgb px = line[std::clamp(i, 0, length - 1)];
                a += sign * qAlpha(px);
                r += sign * qRed(px);
                g += sign * qGreen(px);
                b += sign * qBlue(px);
            };
            for (int i = -radius; i <= radius; ++i) add(i, 1);
            // The sums slide along: one pixel leaves and one enters per step, so the cost doesn't
            // grow with the radius. With radius 1, the values 0, 0, 90, 0, 0 become 0, 30, 30, 30,
            // 0.
            for (int i = 0; i < length; ++i) {
                at(i) = qRgba(r / window, g / window, b / window, a / window);
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    // Repeating a box blur three times comes close to a Gaussian, without the boxy look of a
    // single pass.
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
    }
}

namespace {

// Draws `layer` with a blurred copy of its shape in `color` behind it, moved by `offset`.
QImage withShadow(const QImage& layer, const QColor& color, qreal blur, QPointF offset, qreal dpr) {
    QImage shadow(layer.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must be finished before blurImage converts
        // and rewrites the image.
        QPainter p(&shadow);
        p.drawImage(0, 0, layer);
        // SourceIn replaces the colour but keeps the layer's coverage, multiplied by the alpha of
        // `color`. Soft edges stay soft and a translucent shadow colour stays translucent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), color);
    }
    // The box radius is half the CSS blur, in device pixels: a blur of 24 at ratio 2 gives 24. The
    // offset below is scaled by the same ratio.
    blurImage(shadow, static_cast<int>(std::round(blur * dpr / 2)));
    QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QPointF(offset.x() * dpr, offset.y() * dpr), shadow);
    p.drawImage(0, 0, layer);
    return out;
}

QColor hexOr(const std::vector<std::string>& colors, std::size_t index, const char* fallback) {
    return colorFromHex(index < colors.size() ? colors[index] : std::string(fallback));
}

}  // namespace

CssStage::CssStage(QString mode, std::string css, QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), css_(std::move(css)) {
    setFixedHeight(240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal CssStage::radius() const {
    if (mode_ == QLatin1String("glass")) {
        // A glass rule can hold other px lengths before its radius, such as the backdrop blur, so
        // the search starts at the last "border-radius". Without that property the first px length
        // in the text is used, and 12 if there is none.
        const auto cut = css_.rfind("border-radius");
        const std::string part = cut == std::string::npos ? css_ : css_.substr(cut);
        return OutputShape::firstPx(part).value_or(12);
    }
    // 65 is half the sample's height of 130, where the ends are already fully round. A radius of
    // 999 px is drawn as 65, while radiusLabel still reads "999 px".
    return std::min<double>(OutputShape::firstPx(css_).value_or(12), 65);
}

QString CssStage::radiusLabel() const {
    const double px = OutputShape::firstPx(css_).value_or(12);
    return QString::number(static_cast<long long>(std::trunc(px))) + QStringLiteral(" px");
}

QRectF CssStage::sampleRect() const {
    QSizeF size;
    if (mode_ == QLatin1String("gradient")) {
        // The empty rectangle means there is nothing to draw. paintSample stops on it, and its
        // gradient branch depends on this check before using the parsed gradient.
        if (!OutputShape::gradient(css_)) return {};
        size = {320, 170};
    } else if (mode_ == QLatin1String("glass")) {
        size = {240, 130};
    } else if (mode_ == QLatin1String("radius") || mode_ == QLatin1String("shadow") ||
               mode_ == QLatin1String("neumorph") || mode_ == QLatin1String("brutal")) {
        size = {200, 130};
    } else {
        return {};
    }
    const QPointF c = QRectF(rect()).center();
    return QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height());
}

// The painter and area are parameters because the glass sample also renders this backdrop into an
// offscreen image.
void CssStage::paintStage(QPainter& painter, const QRectF& area) {
    if (mode_ == QLatin1String("glass")) {
        QLinearGradient g(area.topLeft(), area.bottomRight());
        g.setColorAt(0, colorFromHex("#FF7A59"));
        g.setColorAt(0.5, colorFromHex("#7928CA"));
        g.setColorAt(1, colorFromHex("#0070F3"));
        painter.fillRect(area, g);
        // The circle reaches from outside the card's top left corner to well inside it, so the
        // blur behind the card has an edge to soften.
        const QPointF c = area.center() + QPointF(-90, -40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex("#FFD166"));
        painter.drawEllipse(c, 60, 60);
        return;
    }
    if (mode_ == QLatin1String("neumorph") || mode_ == QLatin1String("brutal")) {
        // Same colour and fallback as the sample itself. A neumorph box therefore blends into the
        // stage and shows only through its two shadows.
        painter.fillRect(area, hexOr(OutputShape::colors(css_), 0, "#E0E5EC"));
        return;
    }
    painter.fillRect(area, tokenColor(Token::background200, this));
}

void CssStage::paintSample(QPainter& painter, const QRectF& area) {
    const QRectF box = sampleRect();
    if (box.isEmpty()) return;
    const qreal dpr = devicePixelRatioF();
    if (mode_ == QLatin1String("gradient")) {
        // Used below without a check: an unreadable gradient gives an empty `box`, which has
        // already returned.
        const auto g = OutputShape::gradient(css_);
        // CSS angles start at upwards and turn clockwise. At 0 the line runs from the bottom
        // centre to the top centre; at 90 sin is 1 and cos is 0, so it runs from the middle of the
        // left edge to the middle of the right.
        const double t = g->angle * std::numbers::pi / 180;
        const QPointF start(box.left() + (0.5 - std::sin(t) / 2) * box.width(),
                            box.top() + (0.5 + std::cos(t) / 2) * box.height());
        const QPointF end(box.left() + (0.5 + std::sin(t) / 2) * box.width(),
                          box.top() + (0.5 - std::cos(t) / 2) * box.height());
        QLinearGradient fill(start, end);
        for (const auto& stop : g->stops) {
            // Qt ignores stops outside 0 to 1, so they are pulled to the nearest end instead of
            // being lost.
            fill.setColorAt(std::clamp(stop.at, 0.0, 1.0), colorFromHex(stop.hex));
        }
        fillRounded(painter, box, 8, fill);
        return;
    }
    if (mode_ == QLatin1String("radius")) {
        const qreal r = radius();
        fillRounded(painter, box, r, tokenColor(Token::surface, this));
        strokeInside(painter, box, r, tokenColor(Token::gray500, this));
        painter.setFont(faceFont(Face::medium, 13));
        painter.setPen(tokenColor(Token::gray900, this));
        painter.drawText(box, Qt::AlignCenter, radiusLabel());
        return;
    }
    if (mode_ == QLatin1String("brutal")) {
        const QColor color = hexOr(OutputShape::colors(css_), 0, "#E0E5EC");
        // The hard shadow goes first so that the box covers all but its right and bottom strips of
        // 6.
        painter.fillRect(box.translated(6, 6), Qt::black);
        painter.fillRect(box, color);
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(Qt::NoBrush);
        // Half of the 3-wide pen is taken off each side, which keeps the border inside the box.
        painter.drawRect(box.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setFont(faceFont(Face::semiBold, 14));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Button"));
        return;
    }
    if (mode_ == QLatin1String("glass")) {
        // No translucent material here: the stage under the card, blurred, with white over it.
        QImage under(
            QSize(static_cast<int>(area.width() * dpr), static_cast<int>(area.height() * dpr)),
            QImage::Format_ARGB32_Premultiplied);
        under.setDevicePixelRatio(1);
        under.fill(Qt::transparent);
        {
            // The scale lets paintStage use logical coordinates on an image of device pixels. The
            // block ends the painter before the blur changes the image.
            QPainter p(&under);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            paintStage(p, area);
        }
        blurImage(under, static_cast<int>(12 * dpr));
        const qreal r = radius();
        QPainterPath clip;
        clip.addRoundedRect(box, r, r);
        painter.save();
        // This clip replaces the stage's rounded one, so the save and restore around it are needed
        // to bring that back.
        painter.setClipPath(clip);
        painter.drawImage(area, under);
        // 46 of 255 is about 18 % white, enough to set the card off while the blurred stage shows
        // through.
        painter.fillRect(box, QColor(255, 255, 255, 46));
        painter.restore();
        strokeInside(painter, box, 12, QColor(255, 255, 255, 64));
        painter.setFont(faceFont(Face::semiBold, 14));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Glass card"));
        return;
    }
    // Shadowed samples: drawn into a layer, each shadow added around everything drawn so far.
    QImage layer(QSize(static_cast<int>(area.width() * dpr), static_cast<int>(area.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // Only the box goes into the transparent layer, since withShadow takes the shadow's shape
        // from whatever is opaque there. A stage painted here would cast a shadow as well.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        if (mode_ == QLatin1String("shadow")) {
            fillRounded(p, box, 8, Qt::white);
        } else {
            fillRounded(p, box, 16, hexOr(OutputShape::colors(css_), 0, "#E0E5EC"));
        }
    }
    if (mode_ == QLatin1String("shadow")) {
        // Each new shadow goes beneath what is already in the layer, so the first in the list ends
        // up on top, as CSS orders them. Alpha is held to the range setAlphaF accepts, and a
        // negative blur counts as none.
        for (const auto& s : OutputShape::shadows(css_)) {
            QColor black(0, 0, 0);
            black.setAlphaF(static_cast<float>(std::clamp(s.alpha, 0.0, 1.0)));
            layer = withShadow(layer, black, std::max(0.0, s.blur), QPointF(s.x, s.y), dpr);
        }
    } else {
        const auto colors = OutputShape::colors(css_);
        // Colour 0 is the box, 1 the dark shadow to the lower right and 2 the light one to the
        // upper left. Blur and offsets are fixed here; only the colours follow the CSS.
        layer = withShadow(layer, hexOr(colors, 1, "#BEC3C9"), 8, QPointF(8, 8), dpr);
        layer = withShadow(layer, hexOr(colors, 2, "#FFFFFF"), 8, QPointF(-8, -8), dpr);
    }
    // Drawing into `area` scales the device pixels back: at ratio 2 a 640 by 480 layer fills 320
    // by 240.
    painter.drawImage(area, layer);
}

void CssStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, 8, 8);
    painter.setClipPath(clip);
    paintStage(painter, area);
    paintSample(painter, area);
    // The border comes last and unclipped, so neither the stage nor the sample covers it and the
    // clip edge doesn't thin it.
    painter.setClipping(false);
    strokeInside(painter, area, 8, tokenColor(Token::border, this));
}

CSSPreview::CSSPreview(const QString& mode, const std::string& css, Env env, QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(this, 0, 12);
    stage_ = new CssStage(mode, css);
    layout->addWidget(stage_);
    auto* code = new Inset;
    auto* row = new QHBoxLayout(code);
    row->setContentsMargins(12, 12, 12, 12);
    auto* text = new Text(qs(css), Face::regular, 13, Token::gray1000, true, true);
    // A new policy starts without the height-for-width flag. It has to be set again, or the layout
    // would not ask the wrapped text how tall it is at its actual width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
    row->addWidget(text, 1);
    chip_ = new CopyChip(qs(css), QStringLiteral("Copy CSS"), std::move(env));
    row->addWidget(chip_, 0, Qt::AlignTop);
    layout->addWidget(code);
}

// ---- Type scale ----

QString fmtPx(double px) {
    // Whole sizes print without decimals and others with one: 16 gives "16", 25.63 gives "25.6".
    // The bound keeps the cast within the integer's range, and NaN fails the equality and takes
    // the other path.
    if (px == std::round(px) && std::abs(px) < 1e15) {
        return QString::number(static_cast<long long>(std::round(px)));
    }
    return QString::asprintf("%.1f", px);
}

QString TypeScalePreview::sizeText(double px) {
    return fmtPx(px) + QStringLiteral(" px");
}

// The sample's size is held between 1 and maxSample, but its weight depends on the unclamped size.
// The label from sizeText also keeps the true size.
QFont TypeScalePreview::sampleFont(double px) {
    return faceFont(px >= 24 ? Face::semiBold : Face::regular,
                    std::min<double>(std::max(px, 1.0), maxSample));
}

TypeScalePreview::TypeScalePreview(const std::string& output, QWidget* parent)
    : Inset(parent), steps_(OutputShape::typeScale(output)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The steps don't change after construction, so the height is settled once; `steps_` must
    // already be filled when sizeHint runs.
    setFixedHeight(sizeHint().height());
}

// Padding of 12 above and below the taller of the two stacked labels and the sample. The sample is
// measured before any shrinking, so the height doesn't depend on the width and can be fixed in
// advance.
qreal TypeScalePreview::rowHeight(const OutputShape::TypeStep& step) const {
    const QFontMetricsF name(faceFont(Face::medium, 11)), size(faceFont(Face::regular, 11));
    const QFontMetricsF sample(sampleFont(step.px));
    return 24 + std::max(name.height() + 2 + size.height(), sample.height());
}

QSize TypeScalePreview::sizeHint() const {
    qreal h = 0;
    // Each row but the first has a divider of 1 above it, so three rows add 2. paintEvent advances
    // `y` by the same amounts.
    for (std::size_t i = 0; i < steps_.size(); ++i) h += rowHeight(steps_[i]) + (i > 0 ? 1 : 0);
    return {400, static_cast<int>(std::ceil(h))};
}

void TypeScalePreview::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the rows land on top of it, and before this function
    // opens its own painter, as a widget takes one at a time.
    Inset::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = faceFont(Face::medium, 11), sizeFont = faceFont(Face::regular, 11);
    const QFontMetricsF nameFm(nameFont);
    qreal y = 0;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const auto& step = steps_[i];
        if (i > 0) {
            painter.fillRect(QRectF(0, y, width(), 1), tokenColor(Token::border, this));
            y += 1;
        }
        QFont sample = sampleFont(step.px);
        const QString words = QStringLiteral("Make it simple");
        // Margin 16, name column 96 and gap 12 put the sample at 124. A width of 400 leaves 260
        // for it after the right margin.
        const qreal left = 16 + 96 + 12;
        const qreal room = std::max<qreal>(1, width() - left - 16);
        const qreal natural = QFontMetricsF(sample).horizontalAdvance(words);
        // Words that are too wide shrink to fit, but not below half size; past that they are
        // elided when drawn. At size 64 with 260 of room, a natural width of 520 gives 32; a width
        // of 1040 would need 16, so it stays at 32 and is cut.
        if (natural > room) {
            const qreal size = sample.pixelSize();
            sample.setPixelSize(
                std::max(1, static_cast<int>(std::max(size / 2, size * room / natural))));
        }
        const QFontMetricsF sampleFm(sample);
        // The larger ascent sets the baseline, so the name and the sample share it and neither
        // rises into the padding.
        const qreal baseline = y + 12 + std::max(nameFm.ascent(), sampleFm.ascent());
        painter.setFont(nameFont);
        painter.setPen(tokenColor(Token::gray900, this));
        painter.drawText(QPointF(16, baseline),
                         nameFm.elidedText(qs(step.name), Qt::ElideRight, 96));
        painter.setFont(sizeFont);
        painter.setPen(tokenColor(Token::gray700, this));
        painter.drawText(
            QPointF(16, baseline + nameFm.descent() + 2 + QFontMetricsF(sizeFont).ascent()),
            sizeText(step.px));
        painter.setFont(sample);
        painter.setPen(tokenColor(Token::gray1000, this));
        painter.drawText(QPointF(left, baseline), sampleFm.elidedText(words, Qt::ElideRight, room));
        y += rowHeight(step);
    }
}

}  // namespace quorvant::app::results
