/*
 * Draws two small rounded labels, one clickable and one plain, through static functions that
 * measure and paint without needing an instance. The widgets call these same functions from their
 * size hints and paint events, so a list that paints them directly gets the same look. A click on
 * the chip hands its text to the environment's copy function, switches the chip to its copied
 * state and schedules the switch back.
 */
#include "app/results/Chips.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/design/Symbols.hpp"

namespace quorvant::app::results {

CopyChip::CopyChip(QString text, QString label, Env env, QWidget* parent)
    : QAbstractButton(parent),
      text_(std::move(text)),
      label_(std::move(label)),
      env_(withDefaults(std::move(env))) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { copy(); });
}

void CopyChip::copy() {
    env_.copy(text_);
    copied_ = true;
    // The copied state has another text and so another width; the layout has to ask for the size
    // hint again, as a repaint alone would keep the old width.
    updateGeometry();
    update();
    // Every click schedules its own reset; none is cancelled.
    QPointer<CopyChip> self(this);
    env_.scheduler(feedbackMs, [self] {
        // The pointer turns null when the chip is destroyed, which can happen before the delay is
        // over.
        if (!self) return;
        self->copied_ = false;
        self->updateGeometry();
        self->update();
    });
}

QSizeF CopyChip::sizeFor(const QString& label, bool copied) {
    const QFontMetricsF fm(faceFont(Face::medium, 11));
    const QString shown = copied ? QStringLiteral("Copied") : label;
    // Left padding, icon, gap, text and right padding: a text 41.3 wide gives 71.3, which the size
    // hint rounds up to 72. The offsets in paintChip have to match these numbers.
    return {8 + 10 + 4 + fm.horizontalAdvance(shown) + 8, 24};
}

QSize CopyChip::sizeHint() const {
    const QSizeF s = sizeFor(label_, copied_);
    return {static_cast<int>(std::ceil(s.width())), 24};
}

void CopyChip::paintChip(QPainter& painter, const QRectF& rect, const QString& label, bool copied,
                         const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    painter.fillPath(path, tokenColor(Token::surface, widget));
    painter.setPen(QPen(tokenColor(Token::border, widget), 1));
    // A one-unit pen is centred on its path, so moving the path in by half a unit keeps the border
    // inside the rectangle; the radius shrinks by the same half.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    const QColor ink = tokenColor(copied ? Token::green : Token::gray1000, widget);
    const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
    // Lists paint a chip on every row: each icon is drawn from its SVG once per colour.
    static QHash<QString, QPixmap> icons;
    // Whatever changes the pixels is in the key: which icon, its colour and the device pixel
    // ratio. A change of appearance or screen therefore adds entries instead of reusing wrong
    // ones.
    const QString key = QStringLiteral("%1/%2/%3").arg(copied).arg(ink.rgba()).arg(dpr);
    auto found = icons.constFind(key);
    if (found == icons.constEnd()) {
        // Keeps old colours and ratios from piling up. Clearing comes before the insert, so the
        // iterator used below stays valid.
        if (icons.size() > 64) icons.clear();
        found = icons.insert(
            key, design::Symbols::render(copied ? "checkmark" : "doc.on.doc", ink, 10, dpr));
    }
    const QPixmap& icon = *found;
    const QRectF iconRect(rect.left() + 8, rect.center().y() - 5, 10, 10);
    if (!icon.isNull()) painter.drawPixmap(iconRect.topLeft(), icon);
    painter.setFont(faceFont(Face::medium, 11));
    painter.setPen(ink);
    painter.drawText(QRectF(iconRect.right() + 4, rect.top(), rect.right() - iconRect.right() - 4,
                            rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, copied ? QStringLiteral("Copied") : label);
    painter.restore();
}

void CopyChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChip(painter, QRectF(rect()), label_, copied_, this);
}

Pill::Pill(QString text, Token color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal Pill::widthFor(const QString& text) {
    // Six units on each side of the text, which paintPill centres in the rectangle.
    return QFontMetricsF(faceFont(Face::semiBold, 11)).horizontalAdvance(text) + 12;
}

QSize Pill::sizeHint() const {
    return {static_cast<int>(std::ceil(widthFor(text_))), 20};
}

void Pill::paintPill(QPainter& painter, const QRectF& rect, const QString& text,
                     const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the copy is made translucent; the text is drawn in the colour as passed in.
    QColor fill = color;
    fill.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(rect, 4, 4);
    painter.fillPath(path, fill);
    painter.setFont(faceFont(Face::semiBold, 11));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPill(painter, QRectF(rect()), text_, tokenColor(color_, this));
}

}  // namespace quorvant::app::results
