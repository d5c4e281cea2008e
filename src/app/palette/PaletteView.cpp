/*
 * Draws the palette's rows, its message for an empty list and its status line, and turns typing
 * and mouse input into calls on the model. The widgets keep no copy of the results: they read the
 * model whenever they paint, and the model's signals tell them when to resize or repaint. New rows
 * go through modelResults, which resizes the list first and then the scroller and the view; a new
 * highlight goes through modelSelection, which scrolls it into view. The status line animates on
 * its own with a fade and a spinner, both started from statusChanged.
 */
#include "app/palette/PaletteView.hpp"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

namespace {

constexpr int kWidth = PaletteView::kWidth;
// The same 36 is written into paletteHeight, which sets the whole view's height; changing one
// without the other leaves the rows and the panel out of step.
constexpr int kRow = 36;

// Rendered for the widget's own pixel ratio so it stays sharp on scaled screens; `size` and
// `topLeft` are in logical pixels. A symbol that gives no pixmap is left out.
void drawSymbol(QPainter& p, const QWidget* w, const char* name, Token token, qreal size,
                QPointF topLeft) {
    const QPixmap pm =
        design::Symbols::render(name, Palette::resolve(token, w), size, w->devicePixelRatioF());
    if (!pm.isNull()) p.drawPixmap(topLeft, pm);
}

}  // namespace

// ---- PaletteView

PaletteView::PaletteView(PaletteModel& model, QWidget* parent)
    : SearchPanelView({.symbol = QStringLiteral("magnifyingglass"),
                       .symbolSize = 14,
                       .textSize = 16,
                       .placeholder = QStringLiteral("Search tools, or ? to ask\u2026")},
                      parent),
      model_(model) {
    list_ = new PaletteList(model_);
    addList(list_);
    message_ = new PaletteMessage(model_, this);
    addBelowList(message_);
    status_ = new PaletteStatusText(model_, reduceMotion_);
    addFooter(status_, {{QStringLiteral("\u21A9"), QStringLiteral("Run on clipboard")},
                        {QStringLiteral("Ctrl \u21A9"), QStringLiteral("Open")},
                        {QStringLiteral("esc"), QStringLiteral("Close")}});

    // Typing edits the query; a query set by the model (cleared on opening) shows in the field.
    QObject::connect(searchField(), &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setQuery(text); });
    QObject::connect(&model_, &PaletteModel::queryChanged, this, [this] {
        // setText moves the cursor to the end, so the field is left alone when it already matches;
        // otherwise typing in the middle of a query would throw the cursor about. setText does not
        // emit textEdited either, so this cannot loop back into setQuery.
        if (searchField()->text() != model_.query()) searchField()->setText(model_.query());
    });
    QObject::connect(&model_, &PaletteModel::resultsChanged, this, [this] { modelResults(); });
    QObject::connect(&model_, &PaletteModel::selectionChanged, this, [this] { modelSelection(); });
    QObject::connect(&model_, &PaletteModel::statusChanged, this,
                     [this] { status_->statusChanged(); });
    // Repaints without a fade, since the status itself is unchanged and just the idle summary may
    // differ.
    QObject::connect(&model_, &PaletteModel::clipboardChanged, this, [this] { status_->update(); });
    // No signal has arrived yet, so the first layout is made by hand. Asking for the results here
    // triggers the model's first search if it has not been made.
    modelResults();
}

void PaletteView::setReduceMotion(bool reduce) {
    reduceMotion_ = reduce;
    // A fade under way when motion is reduced ends at once.
    if (reduce) status_->settle();
}

// The text the status line stands for, without eliding. It repeats the choices made in
// PaletteStatusText::paintEvent, so a change to the wording belongs in both.
QString PaletteView::statusShown() const {
    const auto& s = model_.status();
    switch (s.kind) {
        case PaletteStatus::Kind::running:
            return QStringLiteral("Working\u2026");
        case PaletteStatus::Kind::copied:
        case PaletteStatus::Kind::failed:
            return s.text;
        case PaletteStatus::Kind::idle:
            break;
    }
    return model_.clipboardSummary();
}

// The list and the message replace each other: one is visible when there are rows, the other when
// there are none.
void PaletteView::modelResults() {
    const int n = static_cast<int>(model_.results().size());
    list_->reload();
    scroller()->setVisible(n > 0);
    // Three rows give 3 * 36 + 16 = 124; twenty are held at eight, 304, and the rest scroll.
    // paletteHeight stops growing at the same eight rows.
    scroller()->setFixedHeight(std::min(n, 8) * kRow + 16);
    message_->setVisible(n == 0);
    message_->update();
    // New results put the highlight on the first row, so the scroll position returns to the top
    // with it.
    scroller()->verticalScrollBar()->setValue(0);
    setFixedSize(kWidth, paletteHeight(n));
    update();
}

void PaletteView::modelSelection() {
    list_->update();
    const int row = model_.selection();
    // The model accepts any index as its selection, so one outside the rows has to be caught
    // before its rectangle is used.
    if (row < 0 || row >= static_cast<int>(model_.results().size())) return;
    const QRect r = list_->rowRect(row);
    // Asks for the row's centre with half a row, 18, as the vertical margin, which brings the
    // whole row into view rather than a single point of it.
    scroller()->ensureVisible(r.center().x(), r.center().y(), 0, kRow / 2);
}

// ---- PaletteList

PaletteList::PaletteList(PaletteModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // Without tracking, Qt sends move events only while a button is held, and the highlight would
    // not follow a hovering pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The list takes its full height, including rows beyond the visible eight, and the scroller shows
// part of it. The 16 is the 8 of padding above the first row and below the last.
void PaletteList::reload() {
    resize(kWidth, static_cast<int>(model_.results().size()) * kRow + 16);
    update();
}

// Row 0 starts at y = 8 and row 2 at 8 + 2 * 36 = 80. Painting, hit testing and scrolling all take
// their geometry from here.
QRect PaletteList::rowRect(int row) const {
    return {8, 8 + row * kRow, width() - 16, kRow};
}

// Starts one row before the estimate and stops once a row begins below the point. For y = 90 the
// estimate is (90 - 8) / 36 = 2, so row 1 (44 to 79) is tried and then row 2 (80 to 115) matches.
// The margins and the space below the last row give -1.
int PaletteList::rowAt(QPoint p) const {
    const int n = static_cast<int>(model_.results().size());
    for (int i = std::max(0, (p.y() - 8) / kRow - 1); i < n; ++i) {
        if (rowRect(i).contains(p)) return i;
        if (rowRect(i).top() > p.y()) break;
    }
    return -1;
}

void PaletteList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& results = model_.results();
    // Paints only the rows that the exposed area touches: an area from y = 100 to 187 gives (100 -
    // 8) / 36 = 2 and (187 - 8) / 36 = 4, so rows 2 to 4. With no results `last` is -1 and the
    // loop does not run.
    const int first = std::max(0, (event->rect().top() - 8) / kRow);
    const int last =
        std::min<int>(static_cast<int>(results.size()) - 1, (event->rect().bottom() - 8) / kRow);
    const QFont regular = Typeface::font(Face::regular, 13);
    const QFont medium = Typeface::font(Face::medium, 13);
    const QFont small = Typeface::font(Face::regular, 11);
    for (int i = first; i <= last; ++i) {
        const Command& c = results[static_cast<std::size_t>(i)];
        const bool selected = i == model_.selection();
        const QRect r = rowRect(i);
        if (selected) SearchPanelView::paintHighlight(p, this, r);
        const QRect inner = r.adjusted(10, 0, -10, 0);
        const std::string symbol(categorySymbol(c.tool->category()));
        drawSymbol(p, this, symbol.c_str(), Token::gray900, 13,
                   QPointF(inner.left() + 1.5, inner.center().y() - 6));
        const QString category =
            QString::fromStdString(std::string(categoryTitle(c.tool->category())));
        p.setFont(small);
        // Measured before the title, because the category is shown in full and the title gets what
        // is left.
        const int categoryWidth = QFontMetrics(small).horizontalAdvance(category);
        p.setPen(Palette::resolve(Token::gray900, this));
        p.drawText(QRect(inner.right() - categoryWidth, inner.top(), categoryWidth, inner.height()),
                   Qt::AlignRight | Qt::AlignVCenter, category);
        const QFont& titleFont = selected ? medium : regular;
        p.setFont(titleFont);
        p.setPen(Palette::resolve(Token::gray1000, this));
        // The 28 is the symbol's column of 16 plus a gap of 12, and the 8 keeps the title off the
        // category. With an inner width of 604 and a category 60 wide, the title gets 604 - 28 -
        // 60 - 8 = 508.
        const QRect titleRect(inner.left() + 16 + 12, inner.top(),
                              inner.width() - 28 - categoryWidth - 8, inner.height());
        // Elided with the font it is drawn in, as the highlighted row's medium face has its own
        // widths.
        const QString title = QFontMetrics(titleFont).elidedText(QString::fromStdString(c.title()),
                                                                 Qt::ElideRight, titleRect.width());
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
        // The note follows the title, in the category's ink, as far as the row has room.
        if (const QString why = note(c); !why.isEmpty()) {
            // The elided title's width plus a gap of 8. A title 200 wide in a space of 508 leaves
            // the note 300; a title that fills the space leaves nothing, and the note is skipped.
            const int used = QFontMetrics(titleFont).horizontalAdvance(title) + 8;
            const QRect noteRect = titleRect.adjusted(used, 0, 0, 0);
            if (noteRect.width() > 0) {
                p.setFont(small);
                p.setPen(Palette::resolve(Token::gray900, this));
                p.drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetrics(small).elidedText(why, Qt::ElideRight, noteRect.width()));
            }
        }
    }
}

QString PaletteList::note(const Command& command) {
    if (!command.needsModel()) return {};
    return QString::fromUtf8(kNeedsModelNote.data(), qsizetype(kNeedsModelNote.size()));
}

// Leaving the rows keeps the last highlight, so the keyboard still has one to act on. Moves within
// a row are cheap, because setSelection ignores an unchanged index.
void PaletteList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0) model_.setSelection(row);
}

void PaletteList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0) return;
    // Selects before running, so the pressed row is the one that runs even if no move event came
    // first.
    model_.setSelection(row);
    if (auto command = model_.selected()) {
        model_.run(*command);
    } else {
        model_.ask(false);
    }
}

// ---- PaletteMessage

PaletteMessage::PaletteMessage(PaletteModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    // This 72 is part of the 154 that paletteHeight returns when there are no rows.
    setFixedHeight(72);
}

// True when the message offers to ask. A lone "?" holds no request, and an unmatched "ab" is too
// short to be one; both get a hint instead.
bool PaletteMessage::showsRequest() const {
    return model_.results().empty() && model_.askQuery().has_value();
}

QString PaletteMessage::hint() const {
    if (showsRequest()) return {};
    if (model_.query().startsWith(u'?'))
        return QStringLiteral("Type a request, like \u201C?make this title case\u201D.");
    return QStringLiteral("No tools match \u201C") + model_.query() + QStringLiteral("\u201D.");
}

void PaletteMessage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!showsRequest()) {
        p.setFont(Typeface::font(Face::regular, 13));
        p.setPen(Palette::resolve(Token::gray900, this));
        // Elided in the middle, so a long query keeps both its beginning and its closing quotation
        // mark. The 32 is the margin of 16 on each side.
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(hint(), Qt::ElideMiddle, width() - 32));
        return;
    }
    // The same rectangle as the list's first row, so the offer sits where a result would.
    const QRect bg(8, 8, width() - 16, kRow);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::resolve(Token::gray100, this));
    p.drawRoundedRect(bg, 6, 6);
    const QRect inner = bg.adjusted(12, 0, -12, 0);
    drawSymbol(p, this, "sparkle", Token::gray900, 14,
               QPointF(inner.left() + 1, inner.center().y() - 7));
    const QFont returnFont = Typeface::font(Face::medium, 11);
    const int returnWidth = QFontMetrics(returnFont).horizontalAdvance(QStringLiteral("\u21A9"));
    p.setFont(returnFont);
    p.setPen(Palette::resolve(Token::gray900, this));
    p.drawText(QRect(inner.right() - returnWidth, inner.top(), returnWidth, inner.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u21A9"));
    const QFont title = Typeface::font(Face::medium, 13);
    const QFont sub = Typeface::font(Face::regular, 11);
    const int left = inner.left() + 16 + 12;
    const int textWidth = inner.right() - returnWidth - 8 - left;
    const QFontMetrics tm(title), sm(sub);
    // Centres the two lines and the gap of 2 between them as one block: with line heights of 16
    // and 14 the block is 32 high and starts 16 above the centre.
    const int top = inner.center().y() - (tm.height() + 2 + sm.height()) / 2;
    p.setFont(title);
    p.setPen(Palette::resolve(Token::gray1000, this));
    p.drawText(QRect(left, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(QStringLiteral("Ask: ") + model_.askQuery().value_or(QString()),
                             Qt::ElideRight, textWidth));
    p.setFont(sub);
    p.setPen(Palette::resolve(Token::gray900, this));
    p.drawText(QRect(left, top + tm.height() + 2, textWidth, sm.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Picks a tool and runs it on the clipboard"));
}

void PaletteMessage::mousePressEvent(QMouseEvent* event) {
    // A press on a hint does nothing. While the offer is shown there are no rows, so selected() is
    // empty and the press leads to ask.
    if (event->button() != Qt::LeftButton || !showsRequest()) return;
    if (auto command = model_.selected()) {
        model_.run(*command);
    } else {
        model_.ask(false);
    }
}

// ---- PaletteStatusText

PaletteStatusText::PaletteStatusText(PaletteModel& model, const bool& reduceMotion, QWidget* parent)
    : QWidget(parent),
      model_(model),
      reduceMotion_(reduceMotion),
      fade_(new QVariantAnimation(this)),
      spin_(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(32);
    fade_->setDuration(150);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // Each step of the fade stores the opacity that paintEvent applies to the symbol and the text
    // alike.
    QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toReal();
        update();
    });
    spin_->setInterval(80);
    QObject::connect(spin_, &QTimer::timeout, this, [this] {
        // A step of 30 degrees every 80 ms makes a full turn in twelve steps, 960 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void PaletteStatusText::statusChanged() {
    const bool running = model_.status().kind == PaletteStatus::Kind::running;
    // A running status may follow another, as when a planned command starts after "Thinking"; the
    // spinner then carries on without a restart.
    if (running && !spin_->isActive()) spin_->start();
    if (!running) spin_->stop();
    fade_->stop();
    if (reduceMotion_) {
        opacity_ = 1;
    } else {
        // The new status starts out invisible and the animation brings it in; a fade still under
        // way was stopped above, so it cannot go on writing its own opacity.
        opacity_ = 0;
        fade_->start();
    }
    update();
}

// Stopping the animation leaves the opacity wherever it had got to, so it is set to full here;
// otherwise the text would stay half faded.
void PaletteStatusText::settle() {
    if (fade_->state() == QAbstractAnimation::Stopped) return;
    fade_->stop();
    opacity_ = 1;
    update();
}

void PaletteStatusText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QFont font = Typeface::font(Face::medium, 11);
    p.setFont(font);
    const QFontMetrics fm(font);
    const auto& s = model_.status();
    switch (s.kind) {
        case PaletteStatus::Kind::running: {
            // A small spinning arc, the mini progress indicator.
            const QRectF ring(1, height() / 2.0 - 5, 10, 10);
            p.setPen(
                QPen(Palette::resolve(Token::gray900, this), 1.5, Qt::SolidLine, Qt::RoundCap));
            // Qt measures arcs in sixteenths of a degree, counter-clockwise. The negative start
            // therefore turns the arc clockwise as `angle_` grows, and 270 * 16 leaves a quarter
            // of the ring open.
            p.drawArc(ring, -angle_ * 16, 270 * 16);
            p.setPen(Palette::resolve(Token::gray900, this));
            p.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Working\u2026"));
            break;
        }
        case PaletteStatus::Kind::copied:
            drawSymbol(p, this, "checkmark", Token::green, 11, QPointF(0, height() / 2.0 - 5.5));
            p.setPen(Palette::resolve(Token::green, this));
            p.drawText(QRect(15, 0, width() - 15, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(s.text, Qt::ElideRight, width() - 15));
            break;
        case PaletteStatus::Kind::failed:
            p.setPen(Palette::resolve(Token::red, this));
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(s.text, Qt::ElideRight, width()));
            break;
        case PaletteStatus::Kind::idle:
            p.setPen(Palette::resolve(Token::gray900, this));
            // Elided in the middle, so a long file name keeps its extension and the "Clipboard"
            // label stays readable.
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(model_.clipboardSummary(), Qt::ElideMiddle, width()));
            break;
    }
}

}  // namespace quorvant::app
