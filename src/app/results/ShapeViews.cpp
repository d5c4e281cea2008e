/*
 * Turns a parsed output shape into a widget: buildShapeView tests the shape's kind and hands its
 * data to the matching view. Small views are assembled from labels, tiles and chips in Qt layouts,
 * while lists, diffs, bars and tables paint their rows themselves. In those, the code that
 * measures and the code that paints repeat the same paddings and heights, so the two have to
 * change together. Env travels down from the view to the parts that copy or animate, and delayed
 * callbacks hold a QPointer because the widget may be gone when they run. Long lists, diffs, bar
 * sets and tables are drawn only up to a cap.
 */
#include "app/results/ShapeViews.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quorvant::app::results {

namespace {

// Qt's layouts ask for heightForWidth only when the size policy carries this flag, so a widget
// that overrides the method without it would be given its plain sizeHint height.
void heightForWidthPolicy(QWidget* w) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    w->setSizePolicy(policy);
}

QColor faded(QColor color, qreal opacity) {
    color.setAlphaF(opacity);
    return color;
}

}  // namespace

// ---- HeroValue ----

HeroValue::Style HeroValue::styleFor(int characters) {
    // Longer values step down in size: 24 characters still get 32, 25 to 60 get 22, and 61 or more
    // get 16 with normal letter spacing.
    if (characters < 25) return {32, -0.5};
    if (characters <= 60) return {22, -0.5};
    return {16, 0};
}

HeroValue::HeroValue(const QString& value, const std::optional<QString>& caption, Env env,
                     QWidget* parent)
    : Inset(parent) {
    auto* layout = column(this, 16, 12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The style follows user-perceived characters, so an emoji built from several code points
    // counts once and doesn't push the value into a smaller size.
    const Style style = styleFor(characterCount(value));
    value_ = new Text(value, Face::semiBold, style.size, Token::gray1000, true, true);
    // faceFont takes no letter spacing, so it is added to a copy of the label's font, which is
    // then set again.
    QFont f = value_->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    value_->setFont(f);
    {
        // Expanding, and still as tall as the wrapped text needs at the width it gets.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        value_->setSizePolicy(policy);
    }
    row->addWidget(value_, 1);
    // The chip sits at the top so that it stays beside the first line when the value wraps. env is
    // moved because nothing later in the constructor needs it.
    row->addWidget(new CopyChip(value, QStringLiteral("Copy"), std::move(env)), 0, Qt::AlignTop);
    layout->addLayout(row);
    if (caption) {
        caption_ = new Text(*caption, Face::regular, 13, Token::gray900, true, true);
        layout->addWidget(caption_);
    }
}

// ---- AdaptiveGrid ----

AdaptiveGrid::AdaptiveGrid(qreal minWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), minWidth_(minWidth), columnSpacing_(columnSpacing), rowSpacing_(rowSpacing) {
    heightForWidthPolicy(this);
}

// The grid becomes the child's Qt parent and so deletes it. updateGeometry tells the surrounding
// layout that the height it asked for earlier may be out of date.
void AdaptiveGrid::add(QWidget* child) {
    child->setParent(this);
    children_.push_back(child);
    updateGeometry();
}

int AdaptiveGrid::columnsFor(int width) const {
    // n columns need n * minWidth + (n - 1) * gap, which rearranges to this division. With 190 and
    // 8, a width of 586 gives 594 / 198 = 3 columns and 585 gives 2; a width below one cell still
    // gives 1.
    return std::max(1, static_cast<int>((width + columnSpacing_) / (minWidth_ + columnSpacing_)));
}

// One routine both measures and places, so the height reported to the layout and the positions set
// later come from the same arithmetic. It returns the total height; with place set it also moves
// the children, which const allows because only the pointers belong to the grid.
int AdaptiveGrid::arrange(int width, bool place) const {
    if (children_.empty()) return 0;
    const int columns = columnsFor(width);
    // The gaps come off first and the rest is shared out: 600 wide with 190 and 8 gives (600 - 16)
    // / 3 = 194.67. The floor of 1 keeps the width positive when the grid is squeezed.
    const qreal cell =
        std::max<qreal>(1, (width - columnSpacing_ * (columns - 1)) / static_cast<qreal>(columns));
    int y = 0;
    for (std::size_t start = 0; start < children_.size(); start += columns) {
        const std::size_t end = std::min(children_.size(), start + columns);
        int rowHeight = 0;
        for (std::size_t i = start; i < end; ++i) {
            QWidget* c = children_[i];
            // A child with a smaller maximum width is measured at that width, since wrapped text
            // needs more height when it is narrower.
            const int w = std::min(static_cast<int>(cell), c->maximumWidth());
            const int h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (place) {
            for (std::size_t i = start; i < end; ++i) {
                QWidget* c = children_[i];
                // Computed from the unrounded cell, so the lost fractions don't add up across the
                // row: a cell of 194.67 and a gap of 8 put the columns at 0, 202 and 405.
                const int x = static_cast<int>((i - start) * (cell + columnSpacing_));
                const int w = std::min(static_cast<int>(cell), c->maximumWidth());
                const int h =
                    c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
                c->setGeometry(x, y, w, h);
            }
        }
        y += rowHeight + rowSpacing_;
    }
    // Each row added a gap beneath itself, and the last one has nothing below it. The early return
    // for an empty grid keeps this from going negative.
    return y - rowSpacing_;
}

int AdaptiveGrid::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize AdaptiveGrid::sizeHint() const {
    // Suggests room for three columns at their minimum width, so 190 and 8 give 586.
    const int w = static_cast<int>(minWidth_ * 3 + columnSpacing_ * 2);
    return {w, arrange(w, false)};
}

QSize AdaptiveGrid::minimumSizeHint() const {
    // The height comes from heightForWidth; a one-column height here would stretch wide grids.
    return {static_cast<int>(minWidth_), 0};
}

// Moves the children once the real width is known; heightForWidth and sizeHint run the same pass
// without placing.
void AdaptiveGrid::resizeEvent(QResizeEvent*) {
    arrange(width(), true);
}

// ---- ValueTile ----

ValueTile::ValueTile(QString label, QString value, bool lead, Env env, QWidget* parent)
    : QAbstractButton(parent),
      label_(std::move(label)),
      value_(std::move(value)),
      lead_(lead),
      env_(withDefaults(std::move(env))) {
    heightForWidthPolicy(this);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to copy ") + value_);
    // withDefaults has filled in copy, so it can be called without a test. The tile then shows its
    // feedback until the scheduled callback clears the flag.
    connect(this, &QAbstractButton::clicked, this, [this] {
        env_.copy(value_);
        copied_ = true;
        update();
        // The callback may run after the tile is gone. The QPointer is null by then, and the
        // callback returns before it touches a member.
        QPointer<ValueTile> self(this);
        env_.scheduler(feedbackMs, [self] {
            if (!self) return;
            self->copied_ = false;
            self->update();
        });
    });
}

// Adds up the pieces paintEvent draws: 12 of padding, the label line, a gap of 4, the wrapped
// value and 12 again. If one side changes without the other, the value is cut off or floats in
// spare room. 64 is the least height.
int ValueTile::heightForWidth(int width) const {
    const QFontMetricsF label(faceFont(Face::medium, 11));
    const QFontMetricsF value(faceFont(Face::semiBold, valueSize()));
    // The width loses 12 on each side, with 1 as the floor for very narrow tiles. The height of
    // 1e6 lets the value wrap as far as it needs.
    const QRectF text =
        value.boundingRect(QRectF(0, 0, std::max(1, width - 24), 1e6), Qt::TextWordWrap, value_);
    return std::max(64, static_cast<int>(std::ceil(12 + label.height() + 4 + text.height() + 12)));
}

QSize ValueTile::sizeHint() const {
    // The same 190 that KVGrid uses as the minimum column width.
    return {190, heightForWidth(190)};
}

void ValueTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, tokenColor(hovering_ ? Token::gray100 : Token::background200, this));
    painter.setPen(QPen(tokenColor(hovering_ ? Token::gray500 : Token::border, this), 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    const QRectF inner = box.adjusted(12, 12, -12, -12);
    const QFont labelFont = faceFont(Face::medium, 11);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    const QFont hintFont = faceFont(Face::regular, 11);
    const QString hint = copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy");
    const qreal hintWidth = QFontMetricsF(hintFont).horizontalAdvance(hint);
    painter.setFont(labelFont);
    painter.setPen(tokenColor(Token::gray900, this));
    // Room for the hint is kept even while it is hidden, so hovering doesn't change where the
    // label is elided.
    const QRectF labelRect(inner.left(), inner.top(), inner.width() - hintWidth - 4, labelHeight);
    painter.drawText(
        labelRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(labelFont).elidedText(label_, Qt::ElideRight, labelRect.width()));
    // After a click the hint stays until the callback clears copied_, even if the pointer has left
    // the tile.
    if (hovering_ || copied_) {
        painter.setFont(hintFont);
        painter.setPen(tokenColor(copied_ ? Token::green : Token::gray900, this));
        painter.drawText(QRectF(inner.right() - hintWidth, inner.top(), hintWidth, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter, hint);
    }
    painter.setFont(faceFont(Face::semiBold, valueSize()));
    painter.setPen(tokenColor(Token::gray1000, this));
    painter.drawText(QRectF(inner.left(), inner.top() + labelHeight + 4, inner.width(),
                            inner.height() - labelHeight - 4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value_);
}

void ValueTile::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void ValueTile::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// ---- KVGrid ----

KVGrid::KVGrid(const std::vector<OutputShape::KVSection>& sections, Env env, QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(this, 0, 16);
    const bool single = sections.size() == 1;
    for (const auto& section : sections) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        if (section.title) {
            box->addWidget(new Text(qs(*section.title), Face::semiBold, 13, Token::gray1000));
        }
        // A section without rows shows at most its title, with no empty grid beneath it.
        if (!section.rows.empty()) {
            auto* grid = new AdaptiveGrid(190, 8, 8);
            // The first tile leads only when there is a single section of three or more rows. Two
            // sections, or one section with two rows, have no lead tile.
            const bool leadSection = single && section.rows.size() >= 3;
            for (std::size_t i = 0; i < section.rows.size(); ++i) {
                auto* tile = new ValueTile(qs(section.rows[i].label), qs(section.rows[i].value),
                                           leadSection && i == 0, env);
                grid->add(tile);
                // The grid owns the tile as its Qt parent; tiles_ only points to it, in section
                // and row order.
                tiles_.push_back(tile);
            }
            box->addWidget(grid);
        }
        layout->addLayout(box);
    }
}

// ---- CopyList ----

namespace {
constexpr qreal kRowPad = 12;
constexpr qreal kNumberWidth = 24;
}  // namespace

ListRows::ListRows(std::vector<QString> items, Env env, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      copiedCount_(items_.size(), 0),
      env_(withDefaults(std::move(env))) {
    // Without tracking, move events arrive only while a button is held, and plain hovering would
    // highlight nothing.
    setMouseTracking(true);
    heightForWidthPolicy(this);
    // Fills tops_ before the first size query or paint, since sizeHint reads its last entry and
    // rowRect indexes into it. 400 is also the width sizeHint reports.
    layoutRows(400);
}

// Fills tops_ with the top of each row plus one extra entry, the total height. Three one-line rows
// give 0, 41, 82 and 122: 40 for each row and 1 for each rule between them. Asking again with the
// same width returns at once, which spares measuring all the items for each query or resize.
void ListRows::layoutRows(int width) {
    if (width == laidWidth_) return;
    laidWidth_ = width;
    const Widths widths(faceFont(Face::medium, 13));
    const QFontMetricsF& fm = widths.metrics();
    const qreal chip = CopyChip::sizeFor(QStringLiteral("Copy"), false).width();
    // What remains for the text after the left padding, the number, two gaps of 12, the chip and
    // the right padding: at 400 wide, 328 less the chip. paintEvent builds textRect from the same
    // columns.
    const qreal room =
        std::max<qreal>(20, width - kRowPad - kNumberWidth - 12 - 12 - chip - kRowPad);
    tops_.assign(items_.size() + 1, 0);
    qreal y = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) y += 1;  // the rule between rows
        tops_[i] = y;
        const bool twoLines = widths.of(items_[i]) > room;
        // Text wider than the room gets space for two lines and no more. The 12 is the 6 above and
        // 6 below that paintEvent leaves around the text.
        y += twoLines ? std::max<qreal>(40, fm.lineSpacing() * 2 + 12) : 40;
    }
    tops_[items_.size()] = y;
}

// Ends 1 short of the next row's top so that the rule stays uncovered; the last row has no rule
// below it. With tops of 0 and 41, row 0 is 40 high.
QRectF ListRows::rowRect(std::size_t row) const {
    return QRectF(0, tops_[row], width(),
                  tops_[row + 1] - tops_[row] - (row + 1 < items_.size() ? 1 : 0));
}

// Painting and hit testing both use this rectangle, so the area that reacts to a press is the chip
// as drawn, whatever size its copied state gives it.
QRectF ListRows::chipRect(std::size_t row) const {
    const QSizeF size = CopyChip::sizeFor(QStringLiteral("Copy"), copied(row));
    const QRectF r = rowRect(row);
    return QRectF(r.right() - kRowPad - size.width(), r.center().y() - size.height() / 2,
                  size.width(), size.height());
}

bool ListRows::copied(std::size_t row) const {
    return row < copiedCount_.size() && copiedCount_[row];
}

int ListRows::heightForWidth(int width) const {
    // The row positions are a cache that this const query has to refresh. It holds one width at a
    // time, so asking about another width replaces the stored tops.
    const_cast<ListRows*>(this)->layoutRows(width);
    return static_cast<int>(std::ceil(tops_.back()));
}

QSize ListRows::sizeHint() const {
    return {400, static_cast<int>(std::ceil(tops_.back()))};
}

void ListRows::resizeEvent(QResizeEvent*) {
    layoutRows(width());
}

void ListRows::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QFont numberFont = faceFont(Face::regular, 11);
    const QFont textFont = faceFont(Face::medium, 13);
    const QColor number = tokenColor(Token::gray700, this);
    const QColor ink = tokenColor(Token::gray1000, this);
    const QColor rule = tokenColor(Token::border, this);
    const QColor hover = tokenColor(Token::gray100, this);
    // Binary search for the first row to repaint, the last one whose top is at or above the dirty
    // area's top. With tops of 0, 41 and 82 and a dirty top of 50 the search stops at index 2, so
    // start is 1. The final entry is left out because it is the total height, not a row.
    auto first = std::upper_bound(tops_.begin(), tops_.end() - 1, dirty.top()) - tops_.begin();
    std::size_t start = first > 0 ? static_cast<std::size_t>(first - 1) : 0;
    for (std::size_t i = start; i < items_.size() && tops_[i] <= dirty.bottom(); ++i) {
        const QRectF r = rowRect(i);
        // The rule belongs to the row below it and fills the 1 that layoutRows added before this
        // row's top.
        if (i > 0) painter.fillRect(QRectF(0, tops_[i] - 1, width(), 1), rule);
        // hovered_ is an optional, and an empty one equals no index, so nothing is highlighted
        // while the pointer is elsewhere.
        if (hovered_ == i) painter.fillRect(r, hover);
        painter.setFont(numberFont);
        painter.setPen(number);
        painter.drawText(QRectF(kRowPad, r.top(), kNumberWidth, r.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(i + 1));
        const QRectF chip = chipRect(i);
        const qreal left = kRowPad + kNumberWidth + 12;
        const QRectF textRect(left, r.top() + 6, chip.left() - 12 - left, r.height() - 12);
        painter.setFont(textFont);
        painter.setPen(ink);
        painter.save();
        // The text may wrap at any character and can need more than two lines. The clip cuts it at
        // the row's padding, and the restore below lifts the clip before the chip is painted.
        painter.setClipRect(textRect);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere,
                         items_[i]);
        painter.restore();
        painter.save();
        // Chips in the other rows stay faintly visible, so copying can be discovered without
        // hovering.
        painter.setOpacity(hovered_ == i ? 1.0 : 0.35);
        CopyChip::paintChip(painter, chip, QStringLiteral("Copy"), copied(i), this);
        painter.restore();
    }
}

void ListRows::mouseMoveEvent(QMouseEvent* event) {
    const qreal y = event->position().y();
    std::optional<std::size_t> now;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Only y matters: x is fixed at 1, so the row highlights wherever the pointer is across
        // its width.
        if (rowRect(i).contains(QPointF(1, y))) {
            now = i;
            break;
        }
    }
    // With tracking on, move events come in a stream; repainting waits until the pointer reaches a
    // different row.
    if (now != hovered_) {
        hovered_ = now;
        update();
    }
}

void ListRows::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
}

void ListRows::mousePressEvent(QMouseEvent* event) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // A press outside the chips falls through the loop and does nothing.
        if (!chipRect(i).contains(event->position())) continue;
        env_.copy(items_[i]);
        copiedCount_[i] = 1;
        update();
        QPointer<ListRows> self(this);
        // Each row has its own flag and its own callback, so several chips can show their feedback
        // at once.
        env_.scheduler(CopyChip::feedbackMs, [self, i] {
            if (!self) return;
            self->copiedCount_[i] = 0;
            self->update();
        });
        return;
    }
}

CopyList::CopyList(const std::vector<std::string>& items, Env env, QWidget* parent)
    : Inset(parent), count_(items.size()) {
    auto* layout = column(this, 0, 0);
    auto* header = new QWidget;
    header->setFixedHeight(36);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new Text(countText(), Face::medium, 11, Token::gray900));
    row->addStretch(1);
    // Joins the whole list, including items past listCap, with a line break between items and none
    // at the end. Copying therefore gives everything even when only part is drawn.
    QString all;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) all += QLatin1Char('\n');
        all += qs(items[i]);
    }
    // env is copied here and moved into ListRows further down; in the opposite order the chip
    // would receive a moved-from Env.
    copyAll_ = new CopyChip(all, QStringLiteral("Copy all"), env);
    row->addWidget(copyAll_);
    layout->addWidget(header);
    layout->addWidget(new Rule);
    std::vector<QString> drawn;
    drawn.reserve(std::min(items.size(), listCap));
    for (std::size_t i = 0; i < items.size() && i < listCap; ++i) drawn.push_back(qs(items[i]));
    rows_ = new ListRows(std::move(drawn), std::move(env));
    layout->addWidget(rows_);
}

QString CopyList::countText() const {
    // count_ is the size of the full list, not the number of rows drawn.
    return QString::number(static_cast<qlonglong>(count_)) + QStringLiteral(" items");
}

// ---- Swatches ----

Swatch::Swatch(QString hex, qreal height, Env env, QWidget* parent)
    : QAbstractButton(parent),
      hex_(std::move(hex)),
      height_(height),
      env_(withDefaults(std::move(env))) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Copy ") + hex_);
    setMinimumWidth(64);
    setMaximumWidth(120);
    // The width may run from 64 to 120, while the height stays at what sizeHint returns.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        env_.copy(hex_);
        copied_ = true;
        update();
        QPointer<Swatch> self(this);
        env_.scheduler(feedbackMs, [self] {
            if (!self) return;
            self->copied_ = false;
            self->update();
        });
    });
}

QSize Swatch::sizeHint() const {
    const QFontMetricsF fm(faceFont(Face::medium, 11));
    // The colour block, a gap of 4 and one line of text; paintEvent starts the text at the same
    // height_ + 4.
    return {120, static_cast<int>(std::ceil(height_ + 4 + fm.height()))};
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF block(0, 0, width(), height_);
    if (hovering_) {
        const QPointF c = block.center();
        block = QRectF(c.x() - block.width() * 1.03 / 2, c.y() - block.height() * 1.03 / 2,
                       block.width() * 1.03, block.height() * 1.03);
        // The enlarged block is cut back to the widget. At 120 by 40 it scales to 123.6 by 41.2,
        // and the cut leaves 120 by 40.6, so the growth shows at the bottom, inside the gap above
        // the text.
        block = block.intersected(QRectF(rect()));
    }
    QPainterPath path;
    path.addRoundedRect(block, 6, 6);
    painter.fillPath(path, colorFromHex(hex_.toStdString()));
    painter.setPen(QPen(tokenColor(Token::border, this), 1));
    painter.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.setFont(faceFont(Face::medium, 11));
    painter.setPen(tokenColor(copied_ ? Token::green : Token::gray1000, this));
    painter.drawText(QRectF(0, height_ + 4, width(), height() - height_ - 4),
                     Qt::AlignLeft | Qt::AlignTop, copied_ ? QStringLiteral("Copied") : hex_);
}

void Swatch::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void Swatch::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

namespace {

// Paints its colours as equal blocks side by side, clipped to one rounded outline.
class Band : public QWidget {
  public:
    explicit Band(std::vector<QColor> colors) : colors_(std::move(colors)) {
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        const qreal share = width() / static_cast<qreal>(colors_.size());
        for (std::size_t i = 0; i < colors_.size(); ++i) {
            // Each block is drawn 1 wider than its share so that fractional edges, such as 133.33
            // for three colours across 400, leave no seam. The next block covers the extra, and
            // the clip trims the last one.
            painter.fillRect(QRectF(i * share, 0, share + 1, height()), colors_[i]);
        }
        painter.setClipping(false);
        painter.setPen(QPen(tokenColor(Token::border, this), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }

  private:
    std::vector<QColor> colors_;
};

}  // namespace

// Holds for two or more rows with exactly one hex each, which is what makes hexes.front() valid in
// the strip branch. A single row with no hexes, or with two, sends the whole set to the row
// layout.
bool SwatchRows::stripLayout(const std::vector<OutputShape::SwatchRow>& rows) {
    return rows.size() >= 2 &&
           std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.hexes.size() == 1; });
}

SwatchRows::SwatchRows(const std::vector<OutputShape::SwatchRow>& rows, Env env, QWidget* parent)
    : Inset(parent), strip_(stripLayout(rows)) {
    const QString hint = QStringLiteral("Click a colour to copy its hex.");
    if (strip_) {
        auto* layout = column(this, 16, 12);
        std::vector<QColor> colors;
        for (const auto& r : rows) colors.push_back(colorFromHex(r.hexes.front()));
        layout->addWidget(new Band(std::move(colors)));
        auto* grid = new AdaptiveGrid(76, 8, 12);
        for (const auto& r : rows) {
            auto* cell = new QWidget;
            auto* box = column(cell, 0, 2);
            if (!r.label.empty())
                box->addWidget(new Text(qs(r.label), Face::medium, 11, Token::gray900));
            auto* swatch = new Swatch(qs(r.hexes.front()), 40, env);
            swatches_.push_back(swatch);
            box->addWidget(swatch);
            // AdaptiveGrid holds a child to its maximum width. A grid 150 wide has one column, and
            // this keeps the cell at 120; from 160 there are at least two columns.
            cell->setMaximumWidth(120);
            grid->add(cell);
        }
        layout->addWidget(grid);
        layout->addWidget(new Text(hint, Face::regular, 11, Token::gray900));
        return;
    }
    auto* layout = column(this, 16, 16);
    for (const auto& r : rows) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        if (!r.label.empty())
            box->addWidget(new Text(qs(r.label), Face::medium, 11, Token::gray900));
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        for (const auto& hex : r.hexes) {
            auto* swatch = new Swatch(qs(hex), 56, env);
            swatches_.push_back(swatch);
            line->addWidget(swatch, 0, Qt::AlignVCenter);
        }
        // Takes up the spare width, so the swatches stay together at the left.
        line->addStretch(1);
        box->addLayout(line);
        layout->addLayout(box);
    }
    layout->addWidget(new Text(hint, Face::regular, 11, Token::gray900));
}

// ---- Diff ----

DiffLines::DiffLines(std::vector<OutputShape::DiffLine> lines, QWidget* parent)
    : QWidget(parent), lines_(std::move(lines)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lines never wrap, so all rows share one height and the total is a plain product. paintEvent
    // relies on this to find a row by division.
    setFixedHeight(static_cast<int>(std::ceil(rowHeight() * lines_.size())));
}

// Rounded up so that rows start at whole positions. The 6 is the 3 above and 3 below that
// paintEvent leaves around the text.
qreal DiffLines::rowHeight() {
    return std::ceil(QFontMetricsF(faceFont(Face::regular, 13)).height()) + 6;
}

QSize DiffLines::sizeHint() const {
    return {400, static_cast<int>(std::ceil(rowHeight() * lines_.size()))};
}

void DiffLines::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal h = rowHeight();
    const QFont signFont = faceFont(Face::semiBold, 13);
    const QFont textFont = faceFont(Face::regular, 13);
    const Widths widths(textFont);
    const QFontMetricsF& fm = widths.metrics();
    const QColor green = tokenColor(Token::green, this);
    const QColor red = tokenColor(Token::red, this);
    const QColor quiet = tokenColor(Token::gray700, this);
    const QColor ink = tokenColor(Token::gray1000, this);
    // Dividing and truncating gives the row that holds the dirty area's top: with rows 22 high, a
    // top of 50 starts at row 2. The loop ends once a row begins below the area, so a long diff
    // costs no more than its visible part.
    const std::size_t first = static_cast<std::size_t>(std::max(0.0, event->rect().top() / h));
    for (std::size_t i = first; i < lines_.size() && i * h <= event->rect().bottom(); ++i) {
        const auto& line = lines_[i];
        const QRectF row(0, i * h, width(), h);
        QString sign = QStringLiteral(" ");
        QColor signColor = quiet;
        if (line.kind == OutputShape::DiffLine::Kind::added) {
            painter.fillRect(row, faded(green, 0.1));
            sign = QStringLiteral("+");
            signColor = green;
        } else if (line.kind == OutputShape::DiffLine::Kind::removed) {
            painter.fillRect(row, faded(red, 0.1));
            // This is the minus sign U+2212, not a hyphen; DiffView uses the same one for its
            // count of removed lines.
            sign = QStringLiteral("\u2212");
            signColor = red;
        }
        painter.setFont(signFont);
        painter.setPen(signColor);
        painter.drawText(QRectF(12, row.top(), 14, h), Qt::AlignCenter, sign);
        const QRectF textRect(12 + 14 + 8, row.top() + 3, width() - 12 - 14 - 8 - 12, h - 6);
        // A blank line becomes one space, so a removed blank line still has some width to strike
        // through.
        const QString text = line.text.empty() ? QStringLiteral(" ") : qs(line.text);
        const qreal natural = widths.of(text);
        // The quick width decides first, so only lines too wide for the row go through eliding.
        const QString shown = natural > textRect.width()
                                  ? fm.elidedText(text, Qt::ElideRight, textRect.width())
                                  : text;
        painter.setFont(textFont);
        painter.setPen(ink);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (line.kind == OutputShape::DiffLine::Kind::removed) {
            const qreal y = textRect.center().y();
            // The strike is a filled line rather than a font attribute, which lets it have its own
            // opacity. It ends with the text, or at the edge of the text area when the line was
            // elided.
            painter.fillRect(QRectF(textRect.left(), y, std::min(natural, textRect.width()), 1),
                             faded(red, 0.6));
        }
    }
}

DiffView::DiffView(const std::optional<std::string>& summary,
                   const std::vector<OutputShape::DiffLine>& lines, QWidget* parent)
    : Inset(parent) {
    auto* layout = column(this, 0, 0);
    // The counts and the header exist only when there is a summary; without one the view is just
    // the lines.
    if (summary) {
        std::size_t added = 0, removed = 0;
        // Counts the full diff, while the body below is cut at diffCap, so the pills can report
        // more changes than are drawn.
        for (const auto& l : lines) {
            if (l.kind == OutputShape::DiffLine::Kind::added) ++added;
            if (l.kind == OutputShape::DiffLine::Kind::removed) ++removed;
        }
        added_ = QStringLiteral("+") + QString::number(added);
        removed_ = QStringLiteral("\u2212") + QString::number(removed);
        auto* header = new QWidget;
        header->setFixedHeight(36);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        row->addWidget(new Pill(added_, Token::green));
        row->addWidget(new Pill(removed_, Token::red));
        row->addWidget(new Text(qs(*summary), Face::regular, 11, Token::gray900));
        row->addStretch(1);
        layout->addWidget(header);
        layout->addWidget(new Rule);
    }
    std::vector<OutputShape::DiffLine> drawn(lines.begin(),
                                             lines.begin() + std::min(lines.size(), diffCap));
    body_ = new DiffLines(std::move(drawn));
    layout->addWidget(body_);
}

// ---- Bars ----

namespace {
qreal barLabelHeight() {
    // Label and value share one line, so the taller of the two fonts sets its height.
    return std::max(QFontMetricsF(faceFont(Face::medium, 13)).height(),
                    QFontMetricsF(faceFont(Face::regular, 11)).height());
}
qreal barEntryHeight() {
    // The text line, a gap of 4 and the 6 high track. sizeHint and paintEvent both step by this
    // plus 12 between bars, which keeps the drawing within the fixed height.
    return barLabelHeight() + 4 + 6;
}
}  // namespace

// A fraction of 1 or more fills the track, and shown scales the result during the animation. On a
// track of 368, a fraction of 0.25 halfway through gives 46, and 1.4 at the end gives 368. The
// floor of 3 leaves a small stub for a zero or negative fraction and for the first frame.
qreal BarList::fillWidth(double fraction, qreal track, double shown) {
    const qreal full = fraction < 1 ? track * fraction : track;
    return std::max<qreal>(3, full * shown);
}

BarList::BarList(const std::vector<OutputShape::Bar>& bars, Env env, QWidget* parent)
    : Inset(parent),
      bars_(bars.begin(), bars.begin() + std::min(bars.size(), barCap)),
      env_(withDefaults(std::move(env))) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // bars_ is already filled and capped at this point, so the height can be fixed for good.
    setFixedHeight(sizeHint().height());
}

qreal BarList::trackWidth() const {
    // Takes off the 16 of padding on each side; paintEvent starts its drawing at x = 16.
    return width() - 32;
}

QSize BarList::sizeHint() const {
    const qreal n = static_cast<qreal>(bars_.size());
    // 32 is the padding above and below. There is one gap fewer than there are bars, and the max
    // keeps an empty list at 32 instead of 20.
    const qreal h = 32 + n * barEntryHeight() + std::max<qreal>(0, n - 1) * 12;
    return {400, static_cast<int>(std::ceil(h))};
}

// The bars grow when the view first appears, not when it is built. started_ keeps a later hide and
// show from replaying the animation.
void BarList::showEvent(QShowEvent*) {
    if (started_) return;
    started_ = true;
    // The view is also the tween's owner, and the tween checks for it before each frame, so the
    // captured this isn't used after the view is destroyed. With reduceMotion the step runs once
    // with 1.
    tween(this, env_.scheduler, animationMs, env_.reduceMotion, [this](double p) {
        shown_ = p;
        update();
    });
}

void BarList::paintEvent(QPaintEvent* event) {
    // The base class draws the card with a painter of its own, which has ended before the next
    // line opens another; Qt allows one active painter on a widget at a time.
    Inset::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = faceFont(Face::medium, 13);
    const QFont valueFont = faceFont(Face::regular, 11);
    const qreal labelHeight = barLabelHeight();
    const qreal track = trackWidth();
    const QColor ink = tokenColor(Token::gray1000, this);
    const QColor quiet = tokenColor(Token::gray900, this);
    const QColor trackColor = tokenColor(Token::gray200, this);
    const QColor red = tokenColor(Token::red, this);
    qreal y = 16;
    for (const auto& bar : bars_) {
        const QString value = qs(bar.value);
        painter.setFont(valueFont);
        // The value is measured first and keeps its full width. The label gets what is left less a
        // gap of 8 and is elided to fit.
        const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value);
        painter.setPen(quiet);
        painter.drawText(QRectF(16 + track - valueWidth, y, valueWidth, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter, value);
        painter.setFont(labelFont);
        painter.setPen(ink);
        const qreal labelRoom = std::max<qreal>(0, track - valueWidth - 8);
        painter.drawText(
            QRectF(16, y, labelRoom, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(labelFont).elidedText(qs(bar.label), Qt::ElideRight, labelRoom));
        const QRectF trackRect(16, y + labelHeight + 4, track, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor);
        painter.drawRoundedRect(trackRect, 3, 3);
        // fillWidth stops at the full track, so colour is what tells a bar above 1 from one at
        // exactly 1.
        painter.setBrush(bar.fraction > 1 ? red : ink);
        painter.drawRoundedRect(
            QRectF(trackRect.left(), trackRect.top(), fillWidth(bar.fraction, track, shown_), 6), 3,
            3);
        y += barEntryHeight() + 12;
    }
}

// ---- Table ----

namespace {
constexpr qreal kCellHeight = 32;
}

namespace {

// Scrolls the grid sideways only, as tall as the grid plus the scroll bar when one is needed.
class SideScroll : public QScrollArea {
  public:
    // The content must have its final size already, because fit reads its width and height and the
    // scroll area never resizes it. TableGrid fixes its own size in its constructor.
    explicit SideScroll(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(false);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, which turns the content's background filling on. With it
        // off here and on the viewport, the inset card shows through.
        content->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fit(content->width());
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fit(width());
    }

  private:
    void fit(int available) {
        const bool sideways = widget()->width() > available;
        // The scroll bar takes its height from the viewport, so without this addition it would
        // cover the last row.
        const int h =
            widget()->height() + (sideways ? horizontalScrollBar()->sizeHint().height() : 0);
        // Setting the height brings another resize event back to this method; the comparison ends
        // the cycle once the height is right.
        if (height() != h) setFixedHeight(h);
    }
};

}  // namespace

QString TableGrid::shown(const QString& cell) {
    // Used for both measuring and painting, so an empty cell's stored width is that of the dash
    // drawn in its place.
    return cell.isEmpty() ? QStringLiteral("\u2014") : cell;
}

TableGrid::TableGrid(std::vector<std::string> header, std::vector<std::vector<std::string>> rows,
                     QWidget* parent)
    : QWidget(parent) {
    for (const auto& h : header) header_.push_back(qs(h));
    rows_.reserve(std::min(rows.size(), tableCap));
    std::size_t columns = header_.size();
    // Rows past tableCap are dropped before measuring, so they affect neither the number of
    // columns nor their widths.
    for (std::size_t r = 0; r < rows.size() && r < tableCap; ++r) {
        std::vector<QString> cells;
        cells.reserve(rows[r].size());
        for (const auto& c : rows[r]) cells.push_back(qs(c));
        // Rows may be longer or shorter than the header. Taking the longest gives each cell an
        // entry in widest, and later in widths_.
        columns = std::max(columns, cells.size());
        rows_.push_back(std::move(cells));
    }
    const Widths headerWidths(faceFont(Face::semiBold, 13));
    const Widths cellWidths(faceFont(Face::regular, 13));
    std::vector<qreal> widest(columns, 0);
    headerNatural_.reserve(header_.size());
    for (std::size_t c = 0; c < header_.size(); ++c) {
        // Headers are measured in their own semibold face, which the body's table of widths
        // wouldn't match.
        headerNatural_.push_back(static_cast<float>(headerWidths.of(shown(header_[c]))));
        widest[c] = headerNatural_.back();
    }
    natural_.reserve(rows_.size());
    for (const auto& row : rows_) {
        std::vector<float> naturals;
        naturals.reserve(row.size());
        for (std::size_t c = 0; c < row.size(); ++c) {
            // natural_ mirrors rows_ cell for cell, and drawRow indexes both with the same c.
            naturals.push_back(static_cast<float>(cellWidths.of(shown(row[c]))));
            widest[c] = std::max<qreal>(widest[c], naturals.back());
        }
        natural_.push_back(std::move(naturals));
    }
    // Text room is held between 80 and 260, then 12 of padding is added on each side: a widest
    // cell of 40.2 gives 104 and one of 300 gives 284. Rounding up keeps the widest cell from
    // being elided by a fraction.
    for (qreal w : widest) widths_.push_back(std::clamp<qreal>(std::ceil(w), 80, 260) + 24);
    // sizeHint sums widths_ and counts rows_, so both must be filled first.
    const QSize size = sizeHint();
    setFixedSize(size);
}

QSize TableGrid::sizeHint() const {
    qreal w = 0;
    for (qreal c : widths_) w += c;
    const qreal headerHeight = header_.empty() ? 0 : kCellHeight;
    return {static_cast<int>(std::ceil(w)),
            static_cast<int>(headerHeight + kCellHeight * rows_.size())};
}

void TableGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QColor shade = tokenColor(Token::gray100, this);
    const QColor rule = tokenColor(Token::border, this);
    const QColor ink = tokenColor(Token::gray1000, this);
    const QColor dash = tokenColor(Token::gray700, this);
    const QFont headerFont = faceFont(Face::semiBold, 13);
    const QFont cellFont = faceFont(Face::regular, 13);
    const QRect dirty = event->rect();
    auto drawRow = [&](const std::vector<QString>& cells, const std::vector<float>& naturals,
                       qreal y, const QFont& f) {
        const QFontMetricsF fm(f);
        painter.setFont(f);
        qreal x = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const qreal w = widths_[c];
            // Columns run left to right, so the first one that starts past the dirty area ends the
            // row. Columns that end before it are skipped but still advance x.
            if (x > dirty.right()) break;
            if (x + w >= dirty.left()) {
                const QString text = shown(cells[c]);
                painter.setPen(cells[c].isEmpty() ? dash : ink);
                const QRectF box(x + 12, y, w - 24, kCellHeight);
                // The width stored at construction decides whether to elide, so a cell that fits
                // isn't measured again on each paint.
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                                 naturals[c] > box.width()
                                     ? fm.elidedText(text, Qt::ElideRight, box.width())
                                     : text);
                painter.fillRect(QRectF(x + w - 1, y, 1, kCellHeight), rule);
            }
            x += w;
        }
    };
    qreal y = 0;
    if (!header_.empty()) {
        painter.fillRect(QRectF(0, 0, width(), kCellHeight), shade);
        drawRow(header_, headerNatural_, 0, headerFont);
        y = kCellHeight;
    }
    QColor half = shade;
    half.setAlphaF(shade.alphaF() * 0.5);
    // y advances in the loop header, so rows skipped by continue still count towards the position
    // of those after them.
    for (std::size_t r = 0; r < rows_.size(); ++r, y += kCellHeight) {
        if (y + kCellHeight < dirty.top() || y > dirty.bottom()) continue;
        // Shades the second, fourth and following even rows at half the header's opacity.
        if (r % 2 == 1) painter.fillRect(QRectF(0, y, width(), kCellHeight), half);
        drawRow(rows_[r], natural_[r], y, cellFont);
    }
}

DataTable::DataTable(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows, QWidget* parent)
    : Inset(parent) {
    auto* layout = column(this, 0, 0);
    auto* bar = new QWidget;
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    // Counts the rows passed in, not the capped number that TableGrid keeps.
    title_ = new Text(
        QString::number(static_cast<qulonglong>(rows.size())) + QStringLiteral(" rows × ") +
            QString::number(static_cast<qulonglong>(header.size())) + QStringLiteral(" columns"),
        Face::medium, 11, Token::gray900);
    row->addWidget(title_);
    row->addStretch(1);
    layout->addWidget(bar);
    layout->addWidget(new Rule);
    grid_ = new TableGrid(header, rows);
    // The scroll area takes ownership of the grid; grid_ remains a plain pointer to it.
    layout->addWidget(new SideScroll(grid_));
    if (rows.size() > tableCap) {
        // The 300 is literal text and doesn't follow tableCap, so a change to the cap needs a
        // change here too.
        footer_ = new Text(QStringLiteral("Showing 300 of ") +
                               QString::number(static_cast<qulonglong>(rows.size())) +
                               QStringLiteral(" rows — switch to Text to see everything."),
                           Face::regular, 11, Token::gray900, false, true);
        footer_->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(footer_);
    }
}

// ---- Dispatch of the generic shapes ----

QWidget* buildShapeView(const OutputShape& shape, const Env& env, QWidget* parent) {
    // The first matching kind decides the view. Each result is a new widget under parent; with a
    // null parent the caller has to delete it.
    if (const auto* hero = shape.as<OutputShape::Hero>()) {
        std::optional<QString> caption;
        if (hero->caption) caption = qs(*hero->caption);
        return new HeroValue(qs(hero->value), caption, env, parent);
    }
    if (const auto* kv = shape.as<OutputShape::KeyValue>())
        return new KVGrid(kv->sections, env, parent);
    if (const auto* list = shape.as<OutputShape::List>())
        return new CopyList(list->items, env, parent);
    if (const auto* sw = shape.as<OutputShape::Swatches>())
        return new SwatchRows(sw->rows, env, parent);
    // Diffs and tables take no env because they neither copy nor animate.
    if (const auto* diff = shape.as<OutputShape::Diff>())
        return new DiffView(diff->summary, diff->lines, parent);
    if (const auto* bars = shape.as<OutputShape::Bars>())
        return new BarList(bars->bars, env, parent);
    if (const auto* table = shape.as<OutputShape::Table>())
        return new DataTable(table->header, table->rows, parent);
    // A shape that matches none of the kinds gets an empty widget, so callers can place the result
    // without a null check.
    return new QWidget(parent);
}

}  // namespace quorvant::app::results
