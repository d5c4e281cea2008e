/*
 * Builds the small pieces from which the permission cards and the window are put together. The two
 * painted widgets hold colour tokens rather than colours and resolve them in paintEvent, while
 * text goes through textLabel, which picks a plain QLabel or a WrapLabel. A WrapLabel works in a
 * loop with its layout: a resize gives it a width, it works out the height for that width, and its
 * size hints then report that height.
 */
#include "app/permissions/Parts.hpp"
#include "app/design/ColorScheme.hpp"

#include <QPainter>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"

namespace quorvant::app {

using design::Palette;
using design::Token;

Box::Box(Token fill, qreal radius, bool outlined, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius), outlined_(outlined) {}

void Box::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A negative radius follows the current height, so a box 20 high gets 10 and a 6 by 6 box
    // becomes a circle.
    const qreal radius = radius_ < 0 ? height() / 2.0 : radius_;
    std::optional<std::pair<qreal, QColor>> stroke;
    if (outlined_) stroke = std::make_pair(1.0, Palette::resolve(Token::border, this));
    design::drawBox(p, QRectF(rect()), radius, Palette::resolve(fill_, this), stroke);
}

SymbolView::SymbolView(const QString& name, qreal size, Token color, QSize frame, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
    setFixedSize(frame);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    QPixmap pm =
        design::Symbols::render(name_.toStdString(), Palette::resolve(color_, this), size_, ratio);
    if (pm.isNull()) return;
    // The pixmap counts device pixels while the painter works in logical ones: 28 pixels at ratio
    // 2 take 14, and in a frame 32 wide they start at (32 - 14) / 2 = 9.
    const QSizeF drawn = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), pm);
}

namespace {

// A wrapping label that asks for the height its text takes at its current width, so a column
// neither squeezes it to one line nor pads it with the lines it would need when narrow.
class WrapLabel : public QLabel {
  public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return fitted(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return fitted(QLabel::minimumSizeHint()); }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        laidOut_ = true;
        const int h = heightForWidth(width());
        // Asking for a new layout only when the height changed stops the resize that follows from
        // asking again; the initial -1 lets the first real height through.
        if (h != height_) {
            height_ = h;
            updateGeometry();
        }
    }

  private:
    QSize fitted(QSize size) const {
        // Before a layout gave it a width, its default one says nothing.
        if (laidOut_ && width() > 0) size.setHeight(heightForWidth(width()));
        return size;
    }
    int height_ = -1;
    bool laidOut_ = false;
};

}  // namespace

QLabel* textLabel(QWidget* parent, const QString& text, design::Face face, qreal size, Token color,
                  bool wrap) {
    auto* label = wrap ? new WrapLabel(text, parent) : new QLabel(text, parent);
    label->setFont(design::Typeface::font(face, size));
    design::inkFrom(label, color);
    // Plain text shows angle brackets and ampersands as they are instead of reading them as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    if (wrap) label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QWidget* rule(QWidget* parent) {
    auto* line = new Box(Token::border, 0, false, parent);
    line->setFixedHeight(1);
    return line;
}

}  // namespace quorvant::app
