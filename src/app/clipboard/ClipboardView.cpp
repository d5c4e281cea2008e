/*
 * Lays out and paints the clipboard history: a search row, a scrolled list of entries and a footer
 * with the count. Typing goes to the model's query, and the model's signals come back to
 * modelItems() and modelSelection(), which refresh the list. ClipList::reload() measures the rows
 * into tops_, and painting, hit testing and scrolling read it through rowRect(), so it must run
 * after a change of the items and before they are used. A click selects the row and hands a copy
 * of its entry to the model's onPick.
 */
#include "app/clipboard/ClipboardView.hpp"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

namespace {

// The height left for rows once the search row, the footer and two more pixels are taken off the
// panel.
constexpr int kListHeight =
    ClipboardView::kHeight - SearchPanelView::kSearchRow - SearchPanelView::kFooter - 2;
constexpr int kPad = 8;       // around the rows
constexpr int kRowPadX = 10;  // inside a row
constexpr int kRowPadY = 8;
constexpr int kLineGap = 2;  // between the text and its detail line
// A gap of 12 and the 16-wide box the pin is centred in. A pinned row's text is 28 pixels
// narrower, both where it is wrapped and where it is drawn.
constexpr int kPinRoom = 12 + 16;

QFont textFont(bool selected) {
    return Typeface::font(selected ? Face::medium : Face::regular, 13);
}
QFont detailFont() {
    return Typeface::font(Face::regular, 11);
}

// At most two lines of `text` in `width`, the second elided when more would follow.
QStringList twoLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    while (out.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text the line takes, so it must be set before textLength() is
        // read or the next line is created.
        line.setLineWidth(width);
        if (out.size() == 1) {
            // The last line takes the rest, elided.
            const QString rest = text.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // The space at which the text was broken belongs to this line; trimming drops it.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Empty text still gives one line, so a row is at least one text line high.
    if (out.isEmpty()) out << QString();
    return out;
}

}  // namespace

// ---- ClipboardView

ClipboardView::ClipboardView(ClipboardModel& model, QWidget* parent)
    : SearchPanelView({.symbol = QStringLiteral("doc.on.clipboard"),
                       .symbolSize = 13,
                       .textSize = 14,
                       .placeholder = QStringLiteral("Search clipboard history")},
                      parent),
      model_(model) {
    setFixedSize(kWidth, kHeight);
    list_ = new ClipList(model_);
    addList(list_);
    scroller()->setFixedHeight(kListHeight);
    // An empty history hides the list: its place stays, so the search row keeps to the top.
    QSizePolicy keep = scroller()->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    scroller()->setSizePolicy(keep);
    addFooter(nullptr, {{QStringLiteral("\u21A9"), QStringLiteral("Paste")},
                        {QStringLiteral("Ctrl \u21A9"), QStringLiteral("Copy")},
                        {QStringLiteral("Ctrl P"), QStringLiteral("Pin")},
                        {QStringLiteral("Ctrl \u232B"), QStringLiteral("Delete")}});

    // textEdited fires for the user's typing and not for setText(), so the update coming back from
    // the model can't start a loop.
    QObject::connect(searchField(), &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setQuery(text); });
    QObject::connect(&model_, &ClipboardModel::queryChanged, this, [this] {
        // While the user types, the field already holds the query. Setting it again would throw
        // the cursor to the end of the text.
        if (searchField()->text() != model_.query()) searchField()->setText(model_.query());
    });
    QObject::connect(&model_, &ClipboardModel::itemsChanged, this, [this] { modelItems(); });
    QObject::connect(&model_, &ClipboardModel::selectionChanged, this,
                     [this] { modelSelection(); });
    // The model may have been filled before these connections were made, so the first state is
    // fetched by hand.
    modelItems();
}

QString ClipboardView::message() const {
    // With no rows, an empty query means there is nothing to list, while any other query means
    // nothing matched it.
    if (!model_.items().empty()) return {};
    return model_.query().isEmpty() ? QStringLiteral("Nothing copied yet.")
                                    : QStringLiteral("No matches.");
}

QString ClipboardView::footer() const {
    // The whole history, not the rows: the count reads the store at every drawing.
    const auto count = model_.store().entries().size();
    return QString::number(count) +
           (model_.store().memoryOnly()
                ? QStringLiteral(" items \u00B7 kept in memory only")
                : QStringLiteral(" items \u00B7 encrypted on this computer"));
}

void ClipboardView::modelItems() {
    // Measured first: modelSelection() below scrolls by the row positions, which would otherwise
    // still be those of the old list. The scroll bar goes back to the top before that, so a
    // selection further down can still move it.
    list_->reload();
    scroller()->setVisible(!model_.items().empty());
    scroller()->verticalScrollBar()->setValue(0);
    modelSelection();
    update();
}

void ClipboardView::modelSelection() {
    list_->update();
    const int row = model_.selection();
    // An empty list has no row to scroll to, whatever the selection says.
    if (row < 0 || row >= static_cast<int>(model_.items().size())) return;
    const QRect r = list_->rowRect(row);
    // Aims at the row's centre with a margin of half its height plus the padding. For a row 60
    // high that is 38 pixels each way, so the whole row comes into view and not just its middle.
    scroller()->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + kPad);
}

void ClipboardView::paintInside(QPainter& p) {
    const QString empty = message();
    if (!empty.isEmpty()) {
        p.setFont(Typeface::font(Face::regular, 13));
        p.setPen(Palette::resolve(Token::gray900, this));
        p.drawText(QRectF(0, kSearchRow + 1, width(), kListHeight), Qt::AlignCenter, empty);
    }
    p.setFont(Typeface::font(Face::medium, 11));
    p.setPen(Palette::resolve(Token::gray900, this));
    p.drawText(QRectF(16, height() - kFooter, width() / 2.0, kFooter),
               Qt::AlignLeft | Qt::AlignVCenter, footer());
}

// ---- ClipList

ClipList::ClipList(ClipboardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QStringList ClipList::lines(int row, bool selected) const {
    const auto& entry = model_.items()[static_cast<std::size_t>(row)];
    // 560 - 16 - 20 leaves 524 pixels, or 496 for a pinned entry. paintEvent() reaches the same
    // width from the row's rectangle; if the two differ, text is wrapped for one width and drawn
    // in another.
    const int width =
        ClipboardView::kWidth - 2 * kPad - 2 * kRowPadX - (entry.pinned ? kPinRoom : 0);
    return twoLines(ClipboardModel::rowText(entry.text), textFont(selected), width);
}

// Stacks the rows from kPad down and sizes the widget to fit. With text lines of 16 and a detail
// line of 14, a one-line row is 16 + 16 + 2 + 14 = 48 high and a two-line row 64, so tops_ becomes
// 8, 56, 120 and the widget is 128 high.
void ClipList::reload() {
    tops_.clear();
    int y = kPad;
    const int line = QFontMetrics(textFont(true)).lineSpacing();
    const int detail = QFontMetrics(detailFont()).lineSpacing();
    for (int i = 0; i < static_cast<int>(model_.items().size()); ++i) {
        tops_.push_back(y);
        // Measured as selected (the wider face), so selecting never moves the rows.
        const auto count = static_cast<int>(lines(i, true).size());
        y += kRowPadY * 2 + count * line + kLineGap + detail;
    }
    // One more entry than there are rows: the end of the last row, from which rowRect() gets its
    // height.
    tops_.push_back(y);
    resize(ClipboardView::kWidth, y + kPad);
    update();
}

QRect ClipList::rowRect(int row) const {
    // A row needs its own top and the one after it. Out of range, or before the first reload(),
    // the result is an empty rectangle, which contains no point and meets no repaint area.
    if (row < 0 || row + 1 >= static_cast<int>(tops_.size())) return {};
    const auto i = static_cast<std::size_t>(row);
    return {kPad, tops_[i], width() - 2 * kPad, tops_[i + 1] - tops_[i]};
}

int ClipList::rowAt(QPoint p) const {
    // The rows touch each other, so a miss means the padding around them and gives -1.
    for (int i = 0; i + 1 < static_cast<int>(tops_.size()); ++i)
        if (rowRect(i).contains(p)) return i;
    return -1;
}

void ClipList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Painted opaque: inside the scrolled viewport of a translucent panel nothing below shows
    // through, and an unpainted list would read as a hole in the panel.
    // The panel's border runs along the outermost columns.
    p.fillRect(event->rect(), Palette::resolve(Token::background100, this));
    const QColor border = Palette::resolve(Token::border, this);
    p.fillRect(QRect(0, event->rect().top(), 1, event->rect().height()), border);
    p.fillRect(QRect(width() - 1, event->rect().top(), 1, event->rect().height()), border);
    p.setRenderHint(QPainter::Antialiasing);
    // Read once, so the detail lines of one drawing are all worked out against the same moment.
    const auto now = ClipboardStore::Clock::now();
    const QColor ink = Palette::resolve(Token::gray1000, this);
    const QColor soft = Palette::resolve(Token::gray900, this);
    for (int i = 0; i < static_cast<int>(model_.items().size()); ++i) {
        const QRect row = rowRect(i);
        // Rows outside the area being repainted are skipped before their text is wrapped, which is
        // the costly part of a row.
        if (!row.intersects(event->rect())) continue;
        const auto& entry = model_.items()[static_cast<std::size_t>(i)];
        const bool selected = i == model_.selection();
        if (selected) SearchPanelView::paintHighlight(p, this, row);
        const QFont font = textFont(selected);
        const int line = QFontMetrics(font).lineSpacing();
        int y = row.top() + kRowPadY;
        const int x = row.left() + kRowPadX;
        const int textWidth = row.width() - 2 * kRowPadX - (entry.pinned ? kPinRoom : 0);
        p.setFont(font);
        p.setPen(ink);
        // Wrapped in the face it is drawn in. An unselected row may need fewer lines than reload()
        // allowed for; its detail line then moves up and the spare room stays at the bottom.
        for (const QString& text : lines(i, selected)) {
            p.drawText(QRect(x, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter, text);
            y += line;
        }
        y += kLineGap;
        p.setFont(detailFont());
        p.setPen(soft);
        p.drawText(QRect(x, y, textWidth, QFontMetrics(detailFont()).lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter, ClipboardModel::rowDetail(entry, now));
        if (entry.pinned) {
            // The 11-pixel pin sits in the 16-wide box at the row's inner right edge, 2.5 pixels
            // in, and is centred on the first line of text.
            const QPixmap pin = design::Symbols::render("pin", soft, 11, devicePixelRatioF());
            if (!pin.isNull())
                p.drawPixmap(QPointF(row.right() - kRowPadX - 16 + (16 - 11) / 2.0,
                                     row.top() + kRowPadY + (line - 11) / 2.0),
                             pin);
        }
    }
}

void ClipList::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row < 0) return;
    model_.setSelection(row);
    // Copied, because the pick can change the store and with it the model's items, which would
    // leave a reference dangling.
    const auto entry = model_.items()[static_cast<std::size_t>(row)];
    if (model_.onPick) model_.onPick(entry, true);
}

}  // namespace quorvant::app
