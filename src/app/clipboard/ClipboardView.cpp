#include "app/clipboard/ClipboardView.hpp"
#include "app/KeyablePanel.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

namespace {

constexpr int kHeader = 48;
constexpr int kFooter = 32;
constexpr int kListHeight = ClipboardView::kHeight - kHeader - kFooter - 2;
constexpr int kPad = 8;       // around the rows
constexpr int kRowPadX = 10;  // inside a row
constexpr int kRowPadY = 8;
constexpr int kLineGap = 2;  // between the text and its detail line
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
        line.setLineWidth(width);
        if (out.size() == 1) {
            // The last line takes the rest, elided.
            const QString rest = text.mid(line.textStart());
            out << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty()) out << QString();
    return out;
}

}  // namespace

// ---- ClipboardView

ClipboardView::ClipboardView(ClipboardModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeader);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 0, 16, 0);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(new design::Icon(QStringLiteral("doc.on.clipboard"), 13, header));
    search_ = new QLineEdit(header);
    search_->setFrame(false);
    search_->setFont(Typeface::font(Face::regular, 14));
    search_->setPlaceholderText(QStringLiteral("Search clipboard history"));
    QPalette pal = search_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::resolve(Token::gray1000, this));
    pal.setColor(QPalette::PlaceholderText, Palette::resolve(Token::gray700, this));
    search_->setPalette(pal);
    headerLayout->addWidget(search_, 1);
    column->addWidget(header);
    column->addSpacing(1);

    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller_->setFixedHeight(kListHeight);
    // An empty history hides the list: its place stays, so the search row keeps to the top.
    QSizePolicy keep = scroller_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    scroller_->setSizePolicy(keep);
    list_ = new ClipList(model_);
    list_->setAutoFillBackground(false);
    scroller_->setWidget(list_);
    column->addWidget(scroller_);
    column->addSpacing(1);

    footer_ = new QWidget(this);
    footer_->setFixedHeight(kFooter);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(16, 0, 16, 0);
    footerLayout->setSpacing(16);
    footerLayout->addStretch(1);
    const std::pair<const char*, const char*> hints[] = {
        {"\u21A9", "Paste"}, {"Ctrl \u21A9", "Copy"}, {"Ctrl P", "Pin"}, {"Ctrl \u232B", "Delete"}};
    for (const auto& [keys, label] : hints)
        footerLayout->addWidget(
            new design::KeyHint(QString::fromUtf8(keys), QString::fromUtf8(label), footer_));
    column->addWidget(footer_);

    QObject::connect(search_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setQuery(text); });
    QObject::connect(&model_, &ClipboardModel::queryChanged, this, [this] {
        if (search_->text() != model_.query()) search_->setText(model_.query());
    });
    QObject::connect(&model_, &ClipboardModel::itemsChanged, this, [this] { modelItems(); });
    QObject::connect(&model_, &ClipboardModel::selectionChanged, this,
                     [this] { modelSelection(); });
    modelItems();
}

QString ClipboardView::message() const {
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
    list_->reload();
    scroller_->setVisible(!model_.items().empty());
    scroller_->verticalScrollBar()->setValue(0);
    modelSelection();
    update();
}

void ClipboardView::modelSelection() {
    list_->update();
    const int row = model_.selection();
    if (row < 0 || row >= static_cast<int>(model_.items().size())) return;
    const QRect r = list_->rowRect(row);
    scroller_->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + kPad);
}

void ClipboardView::showEvent(QShowEvent*) {
    search_->setFocus(Qt::OtherFocusReason);
}

void ClipboardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Square in a window without see-through corners, which would show black there.
    const qreal radius = roundedPanel(this) ? 12 : 0;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    p.setClipPath(shape);
    p.fillRect(bounds, Palette::resolve(Token::background100, this));
    const QColor border = Palette::resolve(Token::border, this);
    p.fillRect(QRectF(0, height() - kFooter, width(), kFooter),
               Palette::resolve(Token::background200, this));
    p.fillRect(QRectF(0, kHeader, width(), 1), border);
    p.fillRect(QRectF(0, height() - kFooter - 1, width(), 1), border);
    const QString empty = message();
    if (!empty.isEmpty()) {
        p.setFont(Typeface::font(Face::regular, 13));
        p.setPen(Palette::resolve(Token::gray900, this));
        p.drawText(QRectF(0, kHeader + 1, width(), kListHeight), Qt::AlignCenter, empty);
    }
    p.setFont(Typeface::font(Face::medium, 11));
    p.setPen(Palette::resolve(Token::gray900, this));
    p.drawText(QRectF(16, height() - kFooter, width() / 2.0, kFooter),
               Qt::AlignLeft | Qt::AlignVCenter, footer());
    p.setClipping(false);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), std::max(radius - 0.5, 0.0),
                      std::max(radius - 0.5, 0.0));
}

// ---- ClipList

ClipList::ClipList(ClipboardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QStringList ClipList::lines(int row, bool selected) const {
    const auto& entry = model_.items()[static_cast<std::size_t>(row)];
    const int width =
        ClipboardView::kWidth - 2 * kPad - 2 * kRowPadX - (entry.pinned ? kPinRoom : 0);
    return twoLines(ClipboardModel::rowText(entry.text), textFont(selected), width);
}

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
    tops_.push_back(y);
    resize(ClipboardView::kWidth, y + kPad);
    update();
}

QRect ClipList::rowRect(int row) const {
    if (row < 0 || row + 1 >= static_cast<int>(tops_.size())) return {};
    const auto i = static_cast<std::size_t>(row);
    return {kPad, tops_[i], width() - 2 * kPad, tops_[i + 1] - tops_[i]};
}

int ClipList::rowAt(QPoint p) const {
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
    const auto now = ClipboardStore::Clock::now();
    const QColor ink = Palette::resolve(Token::gray1000, this);
    const QColor soft = Palette::resolve(Token::gray900, this);
    for (int i = 0; i < static_cast<int>(model_.items().size()); ++i) {
        const QRect row = rowRect(i);
        if (!row.intersects(event->rect())) continue;
        const auto& entry = model_.items()[static_cast<std::size_t>(i)];
        const bool selected = i == model_.selection();
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::resolve(Token::gray200, this));
            p.drawRoundedRect(row, 6, 6);
        }
        const QFont font = textFont(selected);
        const int line = QFontMetrics(font).lineSpacing();
        int y = row.top() + kRowPadY;
        const int x = row.left() + kRowPadX;
        const int textWidth = row.width() - 2 * kRowPadX - (entry.pinned ? kPinRoom : 0);
        p.setFont(font);
        p.setPen(ink);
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
    const auto entry = model_.items()[static_cast<std::size_t>(row)];
    if (model_.onPick) model_.onPick(entry, true);
}

}  // namespace quorvant::app
