/*
 * Builds a frameless search panel and runs its showing, closing and keys. A view makes its search
 * row first and then appends the list, any extras and the footer to one column, so the order of
 * the calls is the order on screen. paintEvent() draws the bands and rules at fixed distances from
 * the top and bottom and relies on that order and on the two row heights. The controller holds the
 * panel and its view, passes key presses from the panel and the search field to handleKey(), and
 * closes the panel when it is deactivated.
 */
#include "app/SearchPanel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

QRect searchPanelFrame(const QRect& available, QSize size) {
    // On a 1440 by 900 area at the origin, a panel 640 wide goes to x 720 - 320 = 400 and y 900 /
    // 4.5 = 200. The size isn't fitted to the area: a wider panel starts left of it.
    const int top = available.top() + static_cast<int>(available.height() / 4.5);
    const int x = available.left() + available.width() / 2 - size.width() / 2;
    return {QPoint(x, top), size};
}

// ---- SearchPanelView

SearchPanelView::SearchPanelView(const SearchLook& look, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* row = new QWidget(this);
    row->setFixedHeight(kSearchRow);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 0, 16, 0);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(new design::Icon(look.symbol, look.symbolSize, row));
    search_ = new QLineEdit(row);
    search_->setFrame(false);
    search_->setFont(Typeface::font(Face::regular, look.textSize));
    search_->setPlaceholderText(look.placeholder);
    colourSearch();
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    rowLayout->addWidget(search_, 1);
    column_->addWidget(row);
    // Room for the rule that paintEvent() draws just under the search row.
    column_->addSpacing(1);
}

void SearchPanelView::addList(QWidget* list) {
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list keeps the size it gives itself; the scroller doesn't stretch it to the viewport.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller_->setWidget(list);
    // After setWidget, which turns it on.
    list->setAutoFillBackground(false);
    column_->addWidget(scroller_);
}

void SearchPanelView::addBelowList(QWidget* widget) {
    column_->addWidget(widget);
}

void SearchPanelView::addFooter(QWidget* lead,
                                const std::vector<std::pair<QString, QString>>& hints) {
    // Room for the rule that paintEvent() draws just above the footer.
    column_->addSpacing(1);
    auto* footer = new QWidget(this);
    footer->setFixedHeight(kFooter);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 0, 16, 0);
    footerLayout->setSpacing(16);
    if (lead) {
        lead->setParent(footer);
        // The lead, or the empty stretch in its place, takes the spare width and so keeps the key
        // hints at the right.
        footerLayout->addWidget(lead, 1);
    } else {
        footerLayout->addStretch(1);
    }
    for (const auto& [keys, label] : hints)
        footerLayout->addWidget(new design::KeyHint(keys, label, footer));
    column_->addWidget(footer);
}

void SearchPanelView::colourSearch() {
    QPalette pal = search_->palette();
    // The field has no background of its own, so the one painted by the panel shows through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::resolve(Token::gray1000, this));
    pal.setColor(QPalette::PlaceholderText, Palette::resolve(Token::gray700, this));
    search_->setPalette(pal);
}

// Setting the field's palette sends a palette change to the field, not up to this widget, so
// recolouring here doesn't call itself again.
void SearchPanelView::changeEvent(QEvent* event) {
    // The field's own colours are set once from the appearance of the moment: a live switch
    // (the application's palette, or a palette forced on the panel) sets them again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        colourSearch();
    QWidget::changeEvent(event);
}

// Runs at each showing, so typing goes to the field even when the panel was hidden with the focus
// elsewhere.
void SearchPanelView::showEvent(QShowEvent*) {
    search_->setFocus(Qt::OtherFocusReason);
}

// The painter is left without a pen and with the highlight's brush; a list that draws text next
// must set its own pen.
void SearchPanelView::paintHighlight(QPainter& p, const QWidget* on, const QRect& row) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::resolve(Token::gray200, on));
    p.drawRoundedRect(row, 6, 6);
}

void SearchPanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    // Square in a window without see-through corners, which would show black there.
    const qreal radius = roundedPanel(this) ? 12 : 0;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    // The bands below are plain rectangles; the clip keeps them out of the rounded corners.
    p.setClipPath(shape);
    p.fillRect(bounds, Palette::resolve(Token::background100, this));
    const QColor border = Palette::resolve(Token::border, this);
    // In a panel 400 high the footer's band starts at 368 and its rule lies at 367.
    p.fillRect(QRectF(0, height() - kFooter, width(), kFooter),
               Palette::resolve(Token::background200, this));
    p.fillRect(QRectF(0, kSearchRow, width(), 1), border);
    p.fillRect(QRectF(0, height() - kFooter - 1, width(), 1), border);
    paintInside(p);
    // The border is drawn unclipped, since the clip would cut into its smoothed outer edge.
    p.setClipping(false);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, a one-pixel line fills whole pixels instead of blurring over two. The
    // radius shrinks with it, 12 to 11.5, and stays 0 for square corners.
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), std::max(radius - 0.5, 0.0),
                      std::max(radius - 0.5, 0.0));
}

// ---- SearchPanelController

SearchPanelController::~SearchPanelController() {
    // A derived controller's members are already gone by now, so one whose view shows them drops
    // the panel in its own destructor; this second call then finds null and does nothing.
    dropPanel();
}

bool SearchPanelController::isShown() const {
    return panel_ && panel_->isVisible();
}

void SearchPanelController::close() {
    if (panel_) panel_->dismiss();
}

void SearchPanelController::toggle() {
    if (isShown()) {
        close();
    } else {
        show();
    }
}

void SearchPanelController::makePanel(const QString& title,
                                      const std::function<SearchPanelView*(QWidget*)>& makeView) {
    // Expects that no panel is held: the pointer to an earlier one would be overwritten and
    // dropPanel() could no longer delete it.
    panel_ = new KeyablePanel({.title = title});
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = makeView(panel_);
    layout->addWidget(view_);
    panel_->onDeactivated = [this] { close(); };
    // Keys go first to the widget with the focus, usually the field. One that the field ignores
    // travels up to the panel, so handleKey() can be asked twice about the same press.
    panel_->installEventFilter(this);
    view_->searchField()->installEventFilter(this);
}

void SearchPanelController::dropPanel() {
    view_ = nullptr;
    // The pointer is cleared before the delete, so a deactivation or an event during the panel's
    // destruction finds no panel, and neither close() nor eventFilter() touches it.
    delete std::exchange(panel_, nullptr);
}

bool SearchPanelController::eventFilter(QObject* watched, QEvent* event) {
    // False lets the event go on to the widget; true from handleKey() keeps it from being typed
    // into the field.
    if (event->type() != QEvent::KeyPress || !panel_) return false;
    if (watched != panel_ && watched != view_->searchField()) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

}  // namespace quorvant::app
