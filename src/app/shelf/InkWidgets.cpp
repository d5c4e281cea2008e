/*
 * Paints text and symbols directly, looking up the colour at paint time. The text widget's size
 * hint and its painting rest on the same measuring helpers. A new text or digit mode calls
 * updateGeometry() so the layout asks for the size again, and update() so it is repainted. The
 * button centres a pixmap in a slightly larger square.
 */
#include "app/shelf/InkWidgets.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "app/design/Symbols.hpp"

namespace quorvant::app {

using design::Palette;

InkText::InkText(const QString& text, design::Face face, qreal size, design::Token token,
                 QWidget* parent)
    : QWidget(parent),
      text_(text),
      font_(design::Typeface::font(face, size)),
      size_(size),
      token_(token) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void InkText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void InkText::setTabularDigits(bool on) {
    tabular_ = on;
    updateGeometry();
    update();
}

// Measures the ten digits because fonts may give them different widths: if 1 takes 5 px and 8
// takes 7 px, the cell is 7 px.
int InkText::digitWidth() const {
    const QFontMetrics fm(font_);
    int widest = 0;
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(c)));
    return widest;
}

// Adds up the same advances that painting uses: with 7 px digits and a 3 px colon, 12:34 takes 4 ×
// 7 + 3 = 31 px, and so does 11:11.
int InkText::tabularWidth() const {
    const QFontMetrics fm(font_);
    int width = 0;
    for (QChar c : text_) width += c.isDigit() ? digitWidth() : fm.horizontalAdvance(c);
    return width;
}

QSize InkText::sizeHint() const {
    const QFontMetrics fm(font_);
    // The line count depends on the width the widget has now; 160 px is used while it has none. An
    // empty result still takes one line's height.
    const int lineCount =
        twoLines_ ? std::max<qsizetype>(1, lines(width() > 0 ? width() : 160).size()) : 1;
    const int width = tabular_ ? tabularWidth() : fm.horizontalAdvance(text_);
    return {width + 1, fm.height() * static_cast<int>(lineCount)};
}

QSize InkText::minimumSizeHint() const {
    // One line may shrink to nothing since its end is elided; two lines keep 20 px to wrap in.
    const QFontMetrics fm(font_);
    return {twoLines_ ? 20 : 0, twoLines_ ? fm.height() : fm.height()};
}

QStringList InkText::lines(int width) const {
    const QFontMetrics fm(font_);
    if (!twoLines_) return {fm.elidedText(text_, Qt::ElideRight, width)};
    // Lay the text out freely; when more than two lines would follow, cut its middle until it
    // fits in two.
    const auto layOut = [&](const QString& text) {
        QTextLayout layout(text, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList out;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            out << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return out;
    };
    QStringList out = layOut(text_);
    // Wrapping leaves gaps at line ends, so text of twice the width can still need three lines.
    // Each try elides the original text harder: at 160 px the budget goes 320, 300, 280 and so on.
    // If no try fits, the lines after the second are dropped.
    for (int budget = 2 * width; out.size() > 2 && budget > 0; budget -= std::max(4, width / 8)) {
        out = layOut(fm.elidedText(text_, Qt::ElideMiddle, budget));
    }
    while (out.size() > 2) out.removeLast();
    return out;
}

void InkText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(Palette::resolve(token_, this));
    const QFontMetrics fm(font_);
    if (tabular_ && !twoLines_) {
        // Every digit in a cell of the widest digit's width, so a ticking time keeps its place.
        const int cell = digitWidth();
        const int total = tabularWidth();
        // Places the whole run, since the characters are drawn one by one: 31 px of text centred
        // in 61 px starts at x = 15.
        int x = (alignment_ & Qt::AlignRight)     ? width() - total
                : (alignment_ & Qt::AlignHCenter) ? (width() - total) / 2
                                                  : 0;
        for (QChar c : text_) {
            const int advance = c.isDigit() ? cell : fm.horizontalAdvance(c);
            p.drawText(QRect(x, 0, advance, height()), Qt::AlignCenter, QString(c));
            x += advance;
        }
        return;
    }
    const QStringList shown = lines(width());
    const int total = fm.height() * static_cast<int>(shown.size());
    // Centres the block of lines: two 14 px lines in 40 px start at y = 6 and 20.
    int y = (height() - total) / 2;
    if (alignment_ & Qt::AlignTop) y = 0;
    for (const QString& line : shown) {
        p.drawText(QRect(0, y, width(), fm.height()),
                   int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += fm.height();
    }
}

SymbolButton::SymbolButton(const QString& symbol, qreal size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The symbol's name serves as accessible name until the owner sets a better one.
    setAccessibleName(symbol);
}

QSize SymbolButton::sizeHint() const {
    // Leaves 4 px around the symbol: size 10 gives an 18 px square.
    const int side = static_cast<int>(size_) + 8;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    const QColor ink = Palette::resolve(design::Token::gray900, this);
    const QPixmap pm = design::Symbols::render(
        symbol_.toStdString(), isDown() ? ink.darker(130) : ink, size_, devicePixelRatioF());
    if (pm.isNull()) return;
    QPainter p(this);
    p.drawPixmap(QPointF((width() - size_) / 2, (height() - size_) / 2), pm);
}

}  // namespace quorvant::app
