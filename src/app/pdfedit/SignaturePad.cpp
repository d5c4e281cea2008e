/*
 * Records a signature as one painter path and turns it into a picture. A left press starts a
 * stroke, moves extend it and a release ends it; painting shows the path in the palette's text
 * colour, while image() draws the same path again in the fixed ink colour. runSignatureAlert()
 * places the pad in a message box and returns the picture once the user accepts.
 */
#include "app/pdfedit/SignaturePad.hpp"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace quorvant::app::pdfedit {

namespace {

// Shared by the pad and the picture, so both show the same stroke width.
QPen strokePen(const QColor& color) {
    return QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent) {
    setFixedSize(360, 140);
    setCursor(Qt::CrossCursor);
    reset();
}

void SignaturePad::reset() {
    path_ = QPainterPath();
    update();
}

void SignaturePad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    // The half-point inset centres the 1-point line on the edge pixels; on the rectangle's own
    // edge, half of it would be clipped.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(strokePen(palette().color(QPalette::Text)));
    p.drawPath(path_);
}

void SignaturePad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    drawing_ = true;
    // moveTo begins a new subpath, so earlier strokes stay and no line joins them to this one.
    path_.moveTo(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
    if (!drawing_) return;
    path_.lineTo(event->position());
    update();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent*) {
    drawing_ = false;
}

QImage SignaturePad::image() const {
    // A click without a drag leaves only a moveTo, which counts as empty.
    if (path_.isEmpty() || path_.elementCount() < 2) return {};
    const QRectF r = path_.boundingRect().adjusted(-4, -4, 4, 4);
    // Drawn at twice the size, so the stamp stays sharp when the page is zoomed.
    constexpr double ratio = 2;
    // Strokes spanning 100 by 40 make r 108 by 48 and the image 216 by 96 pixels. Rounding up
    // keeps a fractional edge from being cut off.
    QImage image(QSize(int(std::ceil(r.width() * ratio)), int(std::ceil(r.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter starts, so that it draws in the pad's coordinates and the scaling is
    // applied for it.
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(inkColor()));
    // Moves the corner of r to the origin: strokes whose bounds begin at (50, 30) are drawn from
    // (4, 4).
    p.drawPath(path_.translated(-r.topLeft()));
    return image;
}

std::optional<QImage> runSignatureAlert(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setText(QStringLiteral("Draw your signature"));
    box.setInformativeText(
        QStringLiteral("It stays in memory for this window only. Click Clear to start over."));
    QPushButton* use = box.addButton(QStringLiteral("Use"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* clear = box.addButton(QStringLiteral("Clear"), QMessageBox::ResetRole);
    box.setDefaultButton(use);
    auto* pad = new SignaturePad(&box);
    pad->setObjectName(QStringLiteral("signaturePad"));
    // The pad goes between the texts and the buttons.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (grid && buttons && grid->indexOf(buttons) >= 0) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rows, &columns);
        grid->removeWidget(buttons);
        grid->addWidget(pad, row, 0, 1, grid->columnCount(), Qt::AlignCenter);
        grid->addWidget(buttons, row + 1, column, rows, columns);
    } else if (grid) {
        grid->addWidget(pad, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignCenter);
    }
    // Any button ends exec(), so after "Clear" the same box is run again with an emptied pad.
    for (;;) {
        box.exec();
        if (box.clickedButton() != clear) break;
        pad->reset();
    }
    if (box.clickedButton() != use) return std::nullopt;
    QImage image = pad->image();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace quorvant::app::pdfedit
