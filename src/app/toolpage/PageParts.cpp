/*
 * Draws and lays out the small views a tool page is built from. Token colours are looked up
 * against the widget being painted, and the costly pictures, a scroll bar's track and a card's
 * frame, sit in the shared QPixmapCache under keys naming what their pixels depend on, so a
 * changed colour or pixel ratio leads to a new picture instead of a stale one. Page sets its
 * margins anew on each resize, and SectionCard replaces its content through discard(). FlowLayout
 * measures and places through the same arrange(), so the height it reports fits the rows it lays
 * out.
 */
#include "app/toolpage/PageParts.hpp"
#include "app/design/ColorScheme.hpp"

#include <qdrawutil.h>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

using design::Palette;
using design::Token;

// The opacity multiplies the token's own alpha instead of replacing it: a token at 0.5 with an
// opacity of 0.5 comes out at 0.25.
QColor tokenColor(Token token, const QWidget* widget, double opacity) {
    QColor c = Palette::resolve(token, widget);
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

QLabel* makeText(const QString& text, int face, qreal size, Token color, QWidget* parent,
                 bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setFont(design::Typeface::font(static_cast<design::Face>(face), size));
    design::inkFrom(label, color);
    label->setWordWrap(wrap);
    // Left to itself a QLabel guesses the format, and text that looks like HTML would be rendered
    // instead of shown letter by letter.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // Once detached, the widget is no longer found among its old parent's children while it waits,
    // and the pending deleteLater() is what frees it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

// ---- scroll bars

namespace {

// The application's style, with a scroll bar's track taken from a cached picture: the track
// depends on the bar's size, colours and direction only, never on where the slider is.
class CachedTrackStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Everything else goes straight to the base style: other controls, a bar that does not ask
        // for its groove, an empty rectangle, which would leave no image to paint on, and
        // transient bars, which lie over the content and so cannot have an opaque track.
        if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove) ||
            bar->rect.isEmpty() || styleHint(SH_ScrollBar_Transient, option, widget)) {
            QProxyStyle::drawComplexControl(control, option, p, widget);
            return;
        }
        const qreal dpr = p->device()->devicePixelRatioF();
        // Whatever changes the track's pixels has to be in this key. The palette's cacheKey
        // changes when the palette is modified, so new colours miss the old picture. The state is
        // cut down to direction and enabled, so hovering or pressing adds no further entries.
        const QString key = QStringLiteral("scrollTrack|%1|%2x%3|%4|%5|%6|%7")
                                .arg(baseStyle()->name())
                                .arg(bar->rect.width())
                                .arg(bar->rect.height())
                                .arg(dpr)
                                .arg(int(bar->state & (State_Horizontal | State_Enabled)))
                                .arg(int(bar->direction))
                                .arg(bar->palette.cacheKey());
        QPixmap track;
        if (!QPixmapCache::find(key, &track)) {
            // The track is opaque; kept without an alpha channel it is copied onto the window
            // as it is instead of being blended row by row.
            QImage image((QSizeF(bar->rect.size()) * dpr).toSize(), QImage::Format_RGB32);
            // Set before painting, so the style draws in logical units: a 12 by 400 bar at ratio 2
            // has 24 by 800 pixels behind it.
            image.setDevicePixelRatio(dpr);
            // A new QImage holds undefined pixels; the fill covers whatever the style leaves
            // unpainted.
            image.fill(bar->palette.color(QPalette::Window));
            QPainter q(&image);
            // The bar's rectangle need not start at 0, 0, but the picture does.
            q.translate(-bar->rect.topLeft());
            QStyleOptionSlider groove(*bar);
            groove.subControls = SC_ScrollBarGroove;
            // Without active parts no hover or pressed look gets baked into the shared picture.
            groove.activeSubControls = SC_None;
            QProxyStyle::drawComplexControl(control, &groove, &q, widget);
            // The painter has to let go of the image before it is moved into the pixmap.
            q.end();
            track = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, track);
        }
        p->drawPixmap(bar->rect.topLeft(), track);
        QStyleOptionSlider rest(*bar);
        // The slider and any buttons are drawn fresh each time on top of the track, as they move
        // and change with the pointer.
        rest.subControls &= ~SC_ScrollBarGroove;
        QProxyStyle::drawComplexControl(control, &rest, p, widget);
    }
};

}  // namespace

void cacheScrollTrack(QScrollBar* bar) {
    // One for the whole application, kept to its end (the bars never own their style), over
    // the style the application draws with.
    static auto* style = new CachedTrackStyle(QStyleFactory::create(QApplication::style()->name()));
    bar->setStyle(style);
}

// ---- Page

Page::Page(QWidget* parent) : QScrollArea(parent), content_(new QWidget), box_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    cacheScrollTrack(verticalScrollBar());
    // The content follows the viewport's width, so the column is squeezed to fit instead of
    // scrolling sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QHBoxLayout(content_);
    outer->setSpacing(0);
    // The column takes all the width up to 960; beyond that the two sides share what is left.
    outer->addStretch(0);
    outer->addWidget(box_, 1);
    outer->addStretch(0);
    column_ = new QVBoxLayout(box_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(24);
    column_->setAlignment(Qt::AlignTop);
    box_->setMaximumWidth(960);
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setWidget(content_);
    // This has to come after setWidget(), which turns the content's background fill on.
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    relayout();
    // Launched with "--scroll-bottom" exactly, a page starts at its end.
    if (QCoreApplication::arguments().contains(QStringLiteral("--scroll-bottom"))) {
        // Queued, because before the event loop has laid the page out the maximum does not yet
        // reflect the content. With the page as context, the call is dropped if the page is gone
        // by then.
        QMetaObject::invokeMethod(
            this, [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); },
            Qt::QueuedConnection);
    }
}

// Each bound belongs to the wider class: 699 gives 24, 700 gives 32, 1099 gives 32 and 1100 gives
// 48.
int Page::margin(int width) {
    if (width < 700) return 24;
    if (width < 1100) return 32;
    return 48;
}

// Read back from the layout, so it is the margin last applied by relayout(), not one worked out
// from the present width.
int Page::currentMargin() const {
    return content_->layout()->contentsMargins().left();
}

void Page::addWidget(QWidget* child, int stretch) {
    column_->addWidget(child, stretch);
}

void Page::resizeEvent(QResizeEvent* event) {
    // The margins go first, so the base class resizes the content with the new ones already in
    // place.
    relayout();
    QScrollArea::resizeEvent(event);
}

void Page::relayout() {
    // Measured on the page itself, not its viewport, so a scroll bar that comes or goes cannot
    // push the width over a bound and flip the margin.
    const int m = margin(width());
    content_->layout()->setContentsMargins(m, 8, m, 32);
}

// ---- SectionCard

SectionCard::SectionCard(const QString& title, bool padded, QWidget* parent)
    : QWidget(parent), title_(title), padded_(padded) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setMinimumHeight(48);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->setContentsMargins(0, 6, 0, 6);
    auto* titleLabel = makeText(title, int(design::Face::semiBold), 13, Token::gray1000, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titles->addWidget(titleLabel);
    subtitle_ = makeText(QString(), int(design::Face::regular), 11, Token::gray900, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    // A narrow card wraps the subtitle rather than cutting it off at its edge.
    subtitle_->setWordWrap(true);
    subtitle_->hide();
    titles->addWidget(subtitle_);
    // The titles take the room the buttons leave, so a subtitle wraps only when that is short.
    row->addLayout(titles, 1);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(8);
    row->addLayout(trailing_);
    outer->addWidget(header);
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    // paintEvent() finds the widget by this name and paints the line at its y; the widget itself
    // only reserves the pixel of height.
    rule->setObjectName(QStringLiteral("rule"));
    outer->addWidget(rule);
    body_ = new QVBoxLayout;
    const int m = padded_ ? 16 : 0;
    body_->setContentsMargins(m, m, m, m);
    outer->addLayout(body_, 1);
}

// No value hides the label but leaves its old text in place, which is why subtitle() goes by the
// hidden flag. An empty string still counts as a subtitle and keeps the label shown.
void SectionCard::setSubtitle(const std::optional<QString>& subtitle) {
    if (subtitle) subtitle_->setText(*subtitle);
    subtitle_->setVisible(subtitle.has_value());
}

std::optional<QString> SectionCard::subtitle() const {
    // isHidden() tells only whether the label itself was hidden. isVisible() would also be false
    // while the card or its window is not on screen.
    if (subtitle_->isHidden()) return std::nullopt;
    return subtitle_->text();
}

// The card deletes the content it replaces, so callers must drop their pointers to the old widget.
// Null leaves the body empty.
void SectionCard::setContent(QWidget* content) {
    if (content_) {
        body_->removeWidget(content_);
        discard(content_);
    }
    content_ = content;
    if (content_) body_->addWidget(content_, 1);
}

namespace {

// The card's shadow, fill and border in `size`.
void drawCard(QPainter& p, QSizeF size, const QColor& surface, const QColor& border) {
    // One pixel at each side and two at the bottom stay free for the shadow, which is the same
    // shape moved down by 1.5. paintEvent() uses the same insets for the rule and must be kept in
    // step.
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(1, 0, -1, -2);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 8));
    p.drawRoundedRect(r.translated(0, 1.5), 12, 12);
    drawBox(p, r, 12, surface, std::make_pair(1.0, border));
}

}  // namespace

void SectionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = QRectF(rect()).adjusted(1, 0, -1, -2);
    const QColor surface = tokenColor(Token::surface, this),
                 border = tokenColor(Token::border, this);
    // A tall card is drawn from a small one: its corners as they are, its straight edges and its
    // inside stretched, where every row and column is the same. Filling and stroking a large
    // rounded shape with smoothing costs milliseconds on each paint (a list scrolling in it).
    const QMargins slices(14, 14, 14, 18);
    // The slices hold the corners whole: the inset of 1 and the radius of 12 fit into 14, and the
    // bottom's 18 takes the 2 below the box as well. Two pixels each way remain to stretch, which
    // makes the picture 14+14+2 = 30 by 14+18+2 = 34.
    const QSize small(slices.left() + slices.right() + 2, slices.top() + slices.bottom() + 2);
    const qreal dpr = devicePixelRatioF();
    // In a smaller card the corner slices would overlap, and at a fractional ratio they need not
    // end on whole pixels: 14 at 1.25 is 17.5. Both cases are drawn directly.
    if (width() >= small.width() && height() >= small.height() && dpr == std::round(dpr)) {
        // The card's size is left out on purpose, as one picture serves every size.
        const QString key = QStringLiteral("sectionCard|%1|%2|%3")
                                .arg(surface.rgba(), 0, 16)
                                .arg(border.rgba(), 0, 16)
                                .arg(dpr);
        QPixmap card;
        if (!QPixmapCache::find(key, &card)) {
            card = QPixmap(small * static_cast<int>(dpr));
            card.setDevicePixelRatio(dpr);
            // The area outside the rounded corners has to stay see-through, so the page shows
            // there.
            card.fill(Qt::transparent);
            QPainter q(&card);
            drawCard(q, small, surface, border);
            q.end();
            QPixmapCache::insert(key, card);
        }
        // The inside is the surface colour throughout: filled as it is rather than stretched
        // from the picture pixel by pixel, and left out of the stretched frame.
        const QRect inside = rect().marginsRemoved(slices);
        // Only for an opaque surface: a translucent one lets the shadow beneath it show, which a
        // plain fill would lose.
        if (surface.alpha() == 255 && !inside.isEmpty()) {
            p.fillRect(inside, surface);
            p.setClipRegion(QRegion(rect()).subtracted(inside));
        }
        // The source is given in the picture's own pixels.
        qDrawBorderPixmap(&p, rect(), slices, card, card.rect(), slices * static_cast<int>(dpr),
                          QTileRules());
        // The rule crosses the area that was clipped out, so the clip must go before it is
        // painted.
        p.setClipping(false);
    } else {
        drawCard(p, size(), surface, border);
    }
    // The rule under the header has smoothed ends, as the box has.
    p.setRenderHint(QPainter::Antialiasing);
    // The header grows when the subtitle wraps, so the line's position is read on each paint.
    if (auto* rule = findChild<QWidget*>(QStringLiteral("rule"))) {
        p.fillRect(QRectF(r.left() + 0.5, rule->y(), r.width() - 1, 1),
                   tokenColor(Token::border, this));
    }
}

// ---- IconTile

IconTile::IconTile(const QString& symbol, qreal size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size) {
    // Rounded up, so a fractional size such as 24.5 gets 25 pixels and the tile's edge is not cut
    // off.
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), symbol_, size_, this);
}

void IconTile::paint(QPainter& p, const QPointF& at, const QString& symbol, qreal size,
                     const QWidget* widget) {
    const QRectF r(at, QSizeF(size, size));
    design::drawCachedBox(p, r, cornerRadius(size), tokenColor(Token::background200, widget),
                          std::make_pair(1.0, tokenColor(Token::border, widget)));
    // The symbol takes 42% of the tile and is centred: in a tile of 40 it is 16.8 wide and starts
    // 11.6 from the edge.
    const qreal s = size * 0.42;
    const QPixmap pm = design::Symbols::render(
        symbol.toStdString(), tokenColor(Token::gray1000, widget), s, widget->devicePixelRatioF());
    // A null picture leaves the tile blank.
    if (!pm.isNull()) p.drawPixmap(at + QPointF((size - s) / 2, (size - s) / 2), pm);
}

// ---- Inset

Inset::Inset(QWidget* parent) : QWidget(parent) {}

void Inset::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawBox(p, QRectF(rect()), 8, tokenColor(Token::background200, this),
            std::make_pair(1.0, tokenColor(Token::border, this)));
}

// ---- ExampleBadge

ExampleBadge::ExampleBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setObjectName(QStringLiteral("exampleBadge"));
}

// Measured with the font paintEvent() draws with; change both together or the text no longer fits.
// The 12 extra leave 6 on each side of the centred text.
QSize ExampleBadge::sizeHint() const {
    const QFontMetricsF fm(design::Typeface::font(design::Face::medium, 11));
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("Example")) + 12)), 18};
}

void ExampleBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The radius of 9 is half the fixed height of 18, so the ends are half circles.
    drawBox(p, QRectF(rect()), 9, tokenColor(Token::gray100, this),
            std::make_pair(1.0, tokenColor(Token::border, this)));
    p.setFont(design::Typeface::font(design::Face::medium, 11));
    p.setPen(tokenColor(Token::gray900, this));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Example"));
}

// ---- Checkerboard

Checkerboard::Checkerboard(QWidget* parent) : QWidget(parent) {}

// Cells start inside the board but may reach past its edge, so callers rely on clipping. A 20 by
// 10 board gives (0,0), (16,0) and (8,8), the second reaching to 24. A zero or negative side gives
// none.
std::vector<QPoint> Checkerboard::cells(int w, int h) {
    std::vector<QPoint> out;
    for (int r = 0; 8 * r < h; ++r) {
        for (int c = 0; 8 * c < w; ++c) {
            if ((r + c) % 2 == 0) out.emplace_back(8 * c, 8 * r);
        }
    }
    return out;
}

void Checkerboard::paintRounded(QPainter& p, const QWidget* widget, const QRect& rect,
                                double radius) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), radius, radius);
    // This replaces the painter's clip, so a caller can draw an image into the same rounded
    // corners; it needs save() and restore() around the call to get its own clip back.
    p.setClipPath(clip);
    p.fillRect(rect, tokenColor(Token::background100, widget));
    const QColor cell = tokenColor(Token::gray100, widget);
    for (const QPoint& at : cells(rect.width(), rect.height()))
        p.fillRect(QRect(rect.topLeft() + at, QSize(8, 8)), cell);
}

void Checkerboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), tokenColor(Token::background100, this));
    const QColor cell = tokenColor(Token::gray100, this);
    for (const QPoint& at : cells(width(), height())) p.fillRect(QRect(at, QSize(8, 8)), cell);
}

// ---- FlowLayout

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but deleting the item of a widget does not delete the widget, which
// belongs to its parent.
FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

// Greedy: an item joins the row if it fits with the gap before it. Widths 50, 60 and 40 with
// spacing 8 in 120 give 50+8+60 = 118 in the first row; adding 8+40 would make 166, so the third
// starts a new one. The first item of a row is taken unchecked, so one wider than `width` gets a
// row to itself. No sizes still give one empty row.
std::vector<FlowLayout::Row> FlowLayout::arrange(const std::vector<QSize>& sizes, int spacing,
                                                 int width) {
    std::vector<Row> rows(1);
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        const QSize s = sizes[static_cast<std::size_t>(i)];
        if (!rows.back().indices.empty() && rows.back().width + spacing + s.width() > width)
            rows.emplace_back();
        Row& row = rows.back();
        row.width += row.indices.empty() ? s.width() : spacing + s.width();
        row.indices.push_back(i);
        row.height = std::max(row.height, s.height());
    }
    return rows;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

// The caller takes over the item and has to delete it; the items behind it move down by one index.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// An empty item, such as that of a hidden widget, keeps its entry at size zero, so the indices
// from arrange() match those in items_.
std::vector<QSize> FlowLayout::sizes() const {
    std::vector<QSize> out;
    for (QLayoutItem* item : items_)
        out.push_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return out;
}

QSize FlowLayout::sizeHint() const {
    // A width so large that the items stay in one row; half the int range leaves room for adding
    // widths without overflow.
    const auto rows = arrange(sizes(), gap_, std::numeric_limits<int>::max() / 2);
    int w = 0;
    for (const Row& r : rows) w = std::max(w, r.width);
    return {w, heightForWidth(std::numeric_limits<int>::max() / 2)};
}

// The widest single item is as narrow as the layout can get, since everything else can wrap. The
// height is left to heightForWidth().
QSize FlowLayout::minimumSize() const {
    int w = 0;
    for (const QSize& s : sizes()) w = std::max(w, s.width());
    return {w, 0};
}

int FlowLayout::heightForWidth(int width) const {
    if (items_.empty()) return 0;
    const auto rows = arrange(sizes(), gap_, width);
    int h = 0;
    for (const Row& r : rows) h += r.height;
    // Gaps lie only between rows: heights 20 and 30 with a gap of 8 make 20+30+8 = 58.
    return h + gap_ * (static_cast<int>(rows.size()) - 1);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto s = sizes();
    int y = rect.y();
    for (const Row& row : arrange(s, gap_, rect.width())) {
        int x = rect.x();
        for (int i : row.indices) {
            const QSize size = s[static_cast<std::size_t>(i)];
            // Items keep their ideal size and sit at the top of their row, whatever the row's
            // height.
            items_[static_cast<std::size_t>(i)]->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + gap_;
        }
        y += row.height + gap_;
    }
}

// ---- WorkingBar

WorkingBar::WorkingBar(std::optional<double> value, const QString& label, bool done,
                       QWidget* parent, double failed)
    : QWidget(parent), value_(value), label_(label), done_(done), failed_(failed) {
    setFixedHeight(16);
    setObjectName(QStringLiteral("workingBar"));
    // Only a bar without a value needs ticks, about 30 a second; otherwise timer_ stays 0.
    if (!value_) timer_ = startTimer(33);
}

// At least 6, the track's height, so the rounded ends keep their shape and a start at 0 is still
// visible: in a track of 200, 0.01 would be 2 and becomes 6, while 0.5 gives 100. Values of 1 and
// above fill the track and go no further.
qreal WorkingBar::fillWidth(double value, qreal w) {
    if (value < 1) return std::max<qreal>(6, value * w);
    return std::max<qreal>(6, w);
}

void WorkingBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return;
    // One sweep takes 1.1 s and starts again from the left.
    sweep_ += 1.45 * 33 / 1100;
    // The moving block is 0.35 of the track wide, so at -0.4 it is wholly left of the track and
    // past 1.05 wholly right of it, and the jump back is not seen.
    if (sweep_ > 1.05) sweep_ = -0.4;
    update();
}

void WorkingBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont font = design::Typeface::font(design::Face::medium, 11);
    // The minimum of 60 gives bars with short labels equally long tracks. With a width of 300 and
    // a label of 40, the track is 300-60-12 = 228.
    const qreal labelWidth = std::max<qreal>(60, QFontMetricsF(font).horizontalAdvance(label_));
    const qreal w = std::max<qreal>(0, width() - labelWidth - 12);
    const QRectF track(0, (height() - 6) / 2.0, w, 6);
    drawBox(p, track, 3, tokenColor(Token::gray200, this));
    // The clip keeps the fill and the sweeping block inside the rounded track; it must be undone
    // before the label, which lies outside it.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(track, 3, 3);
    p.setClipPath(clip);
    if (value_) {
        drawBox(p, QRectF(track.topLeft(), QSizeF(fillWidth(*value_, w), 6)), 3,
                tokenColor(done_ ? Token::green : Token::blue, this));
        if (done_ && failed_ > 0) {
            // A full track of 200 with a quarter failed turns red from 150 to 200. The minimum of
            // 6 keeps a tiny share visible, and a share above 1 counts as 1.
            const qreal red = std::max<qreal>(6, std::min(failed_, 1.0) * fillWidth(*value_, w));
            drawBox(p, QRectF(track.left() + fillWidth(*value_, w) - red, track.top(), red, 6), 3,
                    tokenColor(Token::red, this));
        }
    } else {
        drawBox(p, QRectF(track.left() + sweep_ * w, track.top(), 0.35 * w, 6), 3,
                tokenColor(Token::blue, this));
    }
    p.restore();
    p.setFont(font);
    p.setPen(tokenColor(Token::gray900, this));
    p.drawText(QRectF(w + 12, 0, labelWidth, height()), Qt::AlignRight | Qt::AlignVCenter, label_);
}

}  // namespace quorvant::app
