/*
 * Builds the toolbox window: a sidebar with search and categories, a bar of breadcrumbs, and one
 * page at a time. Clicks and typing write to the model, whose changed() signal runs sync(); that
 * compares what the sidebar and the crumbs show with two stored keys, rebuilds them on a
 * difference, and then picks the page. Category and search cards are cached by tool id, while drop
 * and tool pages are built when needed. Cards measure themselves for a width, and both the grid
 * that places them and their painting use that measurement. A newer animation silences an older
 * one through a generation number.
 */
#include "app/toolbox/ToolboxView.hpp"
#include "app/design/ColorScheme.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStaticText>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/design/Brand.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/ResultKit.hpp"
#include "app/toolbox/ToolSymbols.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

constexpr int kRegular = static_cast<int>(Face::regular);
constexpr int kMedium = static_cast<int>(Face::medium);
constexpr int kSemiBold = static_cast<int>(Face::semiBold);

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void fill(QWidget* w, Token token) {
    design::fillFrom(w, token);
}

void paintSymbol(QPainter& p, const QRectF& box, const QString& name, const QColor& color,
                 qreal size) {
    // Rendered at the device's pixel ratio and then divided by it for placing: a 30 pixel pixmap
    // at ratio 2 is 15 wide, so in a box 38 wide it starts at 19 - 7.5 = 11.5.
    const QPixmap pm =
        design::Symbols::render(name.toStdString(), color, size, p.device()->devicePixelRatioF());
    if (pm.isNull()) return;
    const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), pm);
}

// A sidebar row (symbol, title, count) or, in the rail, the symbol alone with the title as its
// tooltip.
class SidebarEntry : public QAbstractButton {
  public:
    // The look is fixed at construction, so syncSidebar() makes new entries when the selection or
    // the rail changes. The title is set as the button's text in the rail too, where it is not
    // painted, because sidebarEntry() finds entries by it.
    SidebarEntry(const QString& symbol, const QString& title, std::optional<int> count,
                 bool selected, bool rail, QWidget* parent)
        : QAbstractButton(parent),
          symbol_(symbol),
          count_(count),
          selected_(selected),
          rail_(rail) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(rail ? 38 : 34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (rail) {
            setToolTip(title);
            setAccessibleName(title);
        }
    }
    bool selected() const { return selected_; }

  protected:
    void enterEvent(QEnterEvent*) override {
        hovering_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovering_ = false;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        if (selected_ || hovering_ || isDown())
            drawBox(p, r, 8, tokenColor(selected_ ? Token::gray200 : Token::gray100, this));
        const QColor ink = tokenColor(selected_ ? Token::gray1000 : Token::gray900, this);
        if (rail_) {
            paintSymbol(p, r, symbol_, ink, 15);
            return;
        }
        paintSymbol(p, QRectF(10, 0, 18, r.height()), symbol_, ink, 13);
        // The text starts after 10 of margin, 18 of symbol and 12 of gap, and ends 10 before the
        // right edge: in a row 200 wide it runs from 40 to 190.
        QRectF textBox(10 + 18 + 12, 0, r.width() - 40 - 10, r.height());
        if (count_) {
            p.setFont(design::Typeface::font(Face::regular, 11));
            p.setPen(tokenColor(Token::gray900, this));
            const QString n = QString::number(*count_);
            p.drawText(QRectF(0, 0, r.width() - 10, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                       n);
            // The title gives way to the number: in a row 200 wide with a number 14 wide it ends
            // at 200 - 10 - 14 - 4 = 172. The metrics are those of the small font set above, so
            // this must come before the title's font is set.
            textBox.setRight(r.width() - 10 - p.fontMetrics().horizontalAdvance(n) - 4);
        }
        // Set before elidedText below, which measures with the painter's current font; the medium
        // face of a selected row is cut by its own widths.
        p.setFont(design::Typeface::font(selected_ ? Face::medium : Face::regular, 13));
        p.setPen(tokenColor(Token::gray1000, this));
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    }

  private:
    QString symbol_;
    std::optional<int> count_;
    bool selected_, rail_;
    bool hovering_ = false;
};

// A borderless button with the hover fill: the sidebar toggle, the crumbs, the clear button.
class HoverButton : public QAbstractButton {
  public:
    HoverButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    // Plain settings for whoever creates the button. A symbol that is not empty is drawn in place
    // of the text. Assigning them repaints nothing, so a change on a button already shown needs an
    // update(), as in syncTopBar().
    QString symbol;
    qreal symbolSize = 14;
    Token ink = Token::gray1000;
    bool current = false;
    bool fillOnHover = true;

    QSize sizeHint() const override {
        if (!symbol.isEmpty()) return {28, 28};
        // Measured in the same face that paintEvent() draws with, so `current` must be set before
        // the layout asks for the size. The 12 added leave 6 on either side of the text.
        const QFont f = design::Typeface::font(current ? Face::medium : Face::regular, 13);
        return {QFontMetrics(f).horizontalAdvance(text()) + 12, 26};
    }

  protected:
    void enterEvent(QEnterEvent*) override {
        hovering_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovering_ = false;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A disabled button gets no fill, which keeps the crumb of the current page from looking
        // clickable.
        if (fillOnHover && isEnabled() && (isDown() || hovering_))
            drawBox(p, rect(), 6, tokenColor(isDown() ? Token::gray200 : Token::gray100, this));
        if (!symbol.isEmpty()) {
            paintSymbol(p, rect(), symbol, tokenColor(ink, this), symbolSize);
            return;
        }
        p.setFont(design::Typeface::font(current ? Face::medium : Face::regular, 13));
        p.setPen(tokenColor(current ? Token::gray1000 : Token::gray900, this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    bool hovering_ = false;
};

// The search field's rounded box: a blue ring while the field inside has the focus.
class SearchBox : public QWidget, public design::Themed {
  public:
    SearchBox(QWidget* parent) : QWidget(parent) { setFixedHeight(34); }
    // Set by the creator after construction; until then applyAppearance() does nothing and the box
    // paints without a focus ring.
    QLineEdit* edit = nullptr;
    // Typed text and the placeholder in the appearance's own colours.
    void applyAppearance() override {
        if (!edit) return;
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, tokenColor(Token::gray1000, this));
        pal.setColor(QPalette::PlaceholderText, tokenColor(Token::gray700, this));
        edit->setPalette(pal);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring follows the focus of the child, whose focus changes do not repaint this box by
        // themselves; EscapeClears asks for that repaint.
        const bool focused = edit && edit->hasFocus();
        drawBox(p, rect(), 8, tokenColor(Token::background200, this),
                std::pair{focused ? 2.0 : 1.0,
                          tokenColor(focused ? Token::blue : Token::border, this)});
    }
};

// Escape in the search field empties it and leaves the focus where it is.
class EscapeClears : public QObject {
  public:
    using QObject::QObject;
    // Must be installed on a QLineEdit that has a parent widget, since both casts and the parent
    // call rely on it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Emptying the field emits textChanged, so the model's search is cleared by the same
            // path as typing. Returning true ends the key press here, so Escape does nothing
            // further in the window.
            static_cast<QLineEdit*>(watched)->setText({});
            return true;
        }
        // The filter runs before the field handles the event, but update() only schedules the
        // repaint, so the box is painted once the focus has changed. The event itself goes on to
        // the field.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            static_cast<QWidget*>(watched)->parentWidget()->update();
        return false;
    }
};

class CardTitle : public QLabel {
  public:
    using QLabel::QLabel;
};

// Adds a plural s for any count but one: "0 tools", "1 tool", "12 tools".
QString toolsLine(std::size_t n, const char* word) {
    return QString::number(n) + QStringLiteral(" ") + QLatin1String(word) +
           (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// ---------------------------------------------------------------- ToolCard

namespace {

// Sizes in logical pixels used by both layoutFor() and ToolCard::paintEvent(). The two add them up
// in the same order, so a change in one sum needs the same change in the other.
constexpr int kTile = 32, kGap = 12, kChipHeight = 20, kChipGap = 4, kChipPad = 6;
constexpr int kArrowFrame = 16, kArrowSize = 11, kTopRowSpacing = 6;
// A card not laid out yet is measured as the widest a grid cell gets.
constexpr int kWidestCard = 480;

// The text broken into lines `width` wide; with maxLines, the last allowed line takes the rest
// and is cut short at its end.
std::vector<QString> breakLines(const QString& text, const QFont& font, qreal width,
                                int maxLines = 0) {
    std::vector<QString> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2, this holds once one line is stored: the second then takes all the text
        // from its start, cut with an ellipsis if it is wider than `width`, and the loop ends.
        // With 0 there is no limit.
        if (maxLines > 0 && int(lines.size()) == maxLines - 1) {
            lines.push_back(QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(),
                                                           Qt::ElideRight, width));
            break;
        }
        // Trimmed because a wrapped line keeps the space it was broken at.
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStaticText staticText(const QString& text, const QFont& font) {
    QStaticText st(text);
    // Plain text keeps a title with a character such as "<" from being read as markup.
    st.setTextFormat(Qt::PlainText);
    // Lays the text out now for this font, so that its size can be used for placing and painting
    // need not repeat the work.
    st.prepare(QTransform(), font);
    return st;
}

QFont titleFont() {
    return design::Typeface::font(Face::semiBold, 14);
}
QFont summaryFont() {
    return design::Typeface::font(Face::regular, 13);
}
QFont smallFont() {
    return design::Typeface::font(Face::regular, 11);
}

}  // namespace

// Everything the card draws, measured for one width.
struct ToolCard::Layout {
    // The key layoutFor() looks a stored layout up by.
    int width = 0;
    int height = 0;
    std::vector<QStaticText> title, summary;
    qreal titleLine = 0, summaryLine = 0;
    QStaticText category;
    struct Chip {
        QStaticText text;
        // The whole chip, with kChipPad on both sides of the text.
        qreal width;
    };
    std::vector<Chip> chips;
    QStringList chipTitles;
    // Empty when all the modes have a chip, else a count such as "+2".
    QString more;
    QStaticText moreText;
};

ToolCard::ToolCard(const Tool& tool, bool showCategory, QWidget* parent)
    : QAbstractButton(parent), tool_(tool), showCategory_(showCategory) {
    setCursor(Qt::PointingHandCursor);
    setText(QString::fromStdString(tool.title()));
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(tool.summary()));
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const auto modes = tool.modes();
    // With fewer than two modes modeTitles_ stays empty, and both the measuring and the painting
    // leave out the row of chips.
    if (modes.size() >= 2)
        for (const auto& m : modes) modeTitles_ << QString::fromStdString(m.title);
    // The card names each mode that can't run here, for want of a model.
    QStringList needModel;
    for (const auto& m : modes)
        if (m.needsModel)
            needModel << QString::fromStdString(m.title) + QStringLiteral(" (") +
                             QString::fromUtf8(kNeedsModelNote.data(),
                                               qsizetype(kNeedsModelNote.size())) +
                             u')';
    // The same lines go to the tooltip and, after the summary set above, to the accessible
    // description, so they reach a reader who cannot hover.
    if (!needModel.isEmpty()) {
        setToolTip(needModel.join(u'\n'));
        setAccessibleDescription(accessibleDescription() + u'\n' + toolTip());
    }
}

// Defined here because Layout is complete only in this file, and destroying the stored layouts
// needs the complete type.
ToolCard::~ToolCard() = default;

// Measures the card for a width, or returns the layout stored for it. The reference points into
// the cache and holds only until that layout is pushed out by newer widths, so callers use it at
// once.
const ToolCard::Layout& ToolCard::layoutFor(int width) const {
    if (width <= 0) width = kWidestCard;
    for (const auto& l : layouts_)
        if (l->width == width) return *l;
    auto l = std::make_unique<Layout>();
    l->width = width;
    const qreal inner = width - 2 * margin;

    const QFont tf = titleFont(), sf = summaryFont(), small = smallFont();
    l->titleLine = QFontMetricsF(tf).lineSpacing();
    l->summaryLine = QFontMetricsF(sf).lineSpacing();
    for (const QString& line : breakLines(text(), tf, inner))
        l->title.push_back(staticText(line, tf));
    // The summary is cut to two lines, while the title above may take as many as it needs.
    for (const QString& line : breakLines(QString::fromStdString(tool_.summary()), sf, inner, 2))
        l->summary.push_back(staticText(line, sf));
    if (showCategory_) l->category = staticText(qs(categoryTitle(tool_.category())), small);

    // Two summary lines are counted even when there is one, so the chips below do not move up.
    // With a one-line title of 18 and summary lines of 17 this gives margin + 32 + 12 + 18 + 4 +
    // 34 = margin + 100.
    qreal y =
        margin + kTile + kGap + qreal(l->title.size()) * l->titleLine + 4 + 2 * l->summaryLine;
    if (!modeTitles_.isEmpty()) {
        // The first three modes as chips, as many as fit whole; the "+N" after them counts
        // every mode left out and must fit too.
        const QFontMetricsF fm(small);
        std::vector<qreal> widths;
        // Rounded up to whole pixels, so that a chip is never narrower than its text and padding.
        for (int i = 0; i < modeTitles_.size() && i < 3; ++i)
            widths.push_back(std::ceil(fm.horizontalAdvance(modeTitles_[i])) + 2 * kChipPad);
        const int total = int(modeTitles_.size());
        auto moreFor = [&](int shown) {
            return shown < total ? QStringLiteral("+") + QString::number(total - shown) : QString();
        };
        int shown = int(widths.size());
        // Tries three chips, then two, then one. With widths 60, 70 and 80, five modes and 200 to
        // fill, three need 60 + 74 + 84 = 218 before their "+2"; two need 60 + 74 = 134, plus 4
        // and a "+3" of 14, which is 152 and fits. If not even one fits, the row holds just "+5".
        for (; shown > 0; --shown) {
            qreal used = 0;
            for (int i = 0; i < shown; ++i) used += widths[std::size_t(i)] + (i ? kChipGap : 0);
            const QString more = moreFor(shown);
            if (!more.isEmpty()) used += kChipGap + fm.horizontalAdvance(more);
            if (used <= inner) break;
        }
        for (int i = 0; i < shown; ++i) {
            l->chips.push_back({staticText(modeTitles_[i], small), widths[std::size_t(i)]});
            l->chipTitles << modeTitles_[i];
        }
        l->more = moreFor(shown);
        if (!l->more.isEmpty()) l->moreText = staticText(l->more, small);
        y += kGap + kChipHeight;
    }
    // Rounded up before the bottom margin is added, so fractional line heights cannot cut off the
    // last row; short cards are raised to minHeight.
    l->height = std::max(minHeight, int(std::ceil(y)) + margin);

    // At most three widths are kept, newest first. A hit does not move its entry, so the oldest
    // measurement goes: with 300, then 480, then 340 stored, measuring 360 drops 300.
    if (layouts_.size() >= 3) layouts_.pop_back();
    layouts_.insert(layouts_.begin(), std::move(l));
    return *layouts_.front();
}

QStringList ToolCard::chips() const {
    return chips(width());
}

QString ToolCard::moreModes() const {
    return moreModes(width());
}

QStringList ToolCard::chips(int width) const {
    return layoutFor(width).chipTitles;
}

QString ToolCard::moreModes(int width) const {
    return layoutFor(width).more;
}

int ToolCard::heightForWidth(int width) const {
    return layoutFor(width).height;
}

// The height is the one the card needs at the narrowest column, where its title wraps most.
QSize ToolCard::sizeHint() const {
    return {CardGridLayout::minColumn, heightForWidth(CardGridLayout::minColumn)};
}

QSize ToolCard::minimumSizeHint() const {
    return {CardGridLayout::minColumn, minHeight};
}

// Only stores the settings; they take effect at the next hover change, in animateHover().
void ToolCard::setMotion(Scheduler scheduler, bool reduceMotion) {
    schedule_ = std::move(scheduler);
    reduceMotion_ = reduceMotion;
}

void ToolCard::enterEvent(QEnterEvent*) {
    hovering_ = true;
    animateHover();
}

void ToolCard::leaveEvent(QEvent*) {
    hovering_ = false;
    animateHover();
}

// Eases the hover look from where it is towards the hover flag; a newer change takes over.
void ToolCard::animateHover() {
    // Starts from the present look and not from an end: leaving a card that is 0.6 lit eases from
    // 0.6 to 0, with 0.3 at p = 0.5, so there is no jump.
    const double from = hover_, to = hovering_ ? 1.0 : 0.0;
    const quint64 generation = ++hoverGeneration_;
    // Cards that never had setMotion() called, such as those of dropPage(), get a scheduler at
    // their first hover.
    if (!schedule_) schedule_ = timerScheduler();
    results::tween(this, schedule_, hoverMs, reduceMotion_ || from == to,
                   [this, from, to, generation](double p) {
                       // Steps of an older tween still arrive after the pointer has turned back;
                       // their number no longer matches, so they cannot pull hover_ the other way.
                       if (generation != hoverGeneration_) return;
                       hover_ = from + (to - from) * p;
                       update();
                   });
}

void ToolCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel at the sides and two at the bottom are left free for the outline and the shadow,
    // which moves down by 1 at rest and 2 when fully hovered.
    const QRectF r = QRectF(rect()).adjusted(1, 0, -1, -2);
    // A soft shadow under the card, deeper while hovered; the hover look eases in and out.
    const double h = hover_;
    // The shadow's alpha runs from 10 at rest to 20 when fully hovered.
    QColor shade(0, 0, 0, int(std::lround(10 + 10 * h)));
    design::drawCachedBox(p, r.translated(0, 1 + h), 12, shade);
    const QColor rest = tokenColor(Token::border, this), lit = tokenColor(Token::gray500, this);
    // Blends one colour channel by the hover amount: from 200 to 100 at h = 0.25 gives 175. Alpha
    // is blended too, since the colours may be translucent.
    auto mix = [h](int a, int b) { return int(std::lround(a + (b - a) * h)); };
    const QColor outline(mix(rest.red(), lit.red()), mix(rest.green(), lit.green()),
                         mix(rest.blue(), lit.blue()), mix(rest.alpha(), lit.alpha()));
    design::drawCachedBox(p, r, 12, tokenColor(Token::surface, this), std::pair{1.0, outline});

    const Layout& l = layoutFor(width());
    // Top row: the tile at the left; the arrow (only while hovered) at the right, with the
    // category name before the place it takes.
    IconTile::paint(p, QPointF(margin, margin), qs(ToolSymbols::symbol(tool_)), kTile, this);
    // The category name below is placed against this edge whether or not the arrow shows, so it
    // stays still as the arrow comes and goes.
    const qreal arrowLeft = width() - margin - kArrowFrame;
    if (h > 0) {
        // The arrow slides in from 4 to the left as it fades in.
        p.save();
        // Opacity is painter state, so it is set between save() and restore(); otherwise the texts
        // drawn below would fade with the arrow. At h = 0.25 the arrow is a quarter visible and 3
        // to the left of its final place.
        p.setOpacity(h);
        paintSymbol(p, QRectF(arrowLeft - 4 * (1 - h), margin, kArrowFrame, kArrowFrame),
                    QStringLiteral("arrow.right"), tokenColor(Token::gray900, this), kArrowSize);
        p.restore();
    }
    const QColor secondary = tokenColor(Token::gray900, this);
    p.setPen(secondary);
    // A static text is drawn in the painter's font (a different one lays it out again), so each
    // group sets the font it was measured with.
    p.setFont(smallFont());
    if (showCategory_)
        p.drawStaticText(QPointF(arrowLeft - kTopRowSpacing - l.category.size().width(), margin),
                         l.category);

    // From here y takes the same steps as the sum in layoutFor(). If the two drift apart, the
    // chips run past the bottom of the card or leave a gap.
    qreal y = margin + kTile + kGap;
    p.setPen(tokenColor(Token::gray1000, this));
    p.setFont(titleFont());
    for (const QStaticText& line : l.title) {
        p.drawStaticText(QPointF(margin, y), line);
        y += l.titleLine;
    }
    y += 4;
    p.setPen(secondary);
    p.setFont(summaryFont());
    for (std::size_t i = 0; i < l.summary.size(); ++i)
        p.drawStaticText(QPointF(margin, y + qreal(i) * l.summaryLine), l.summary[i]);
    // Moves on by two lines even when the summary filled one, as the measured height assumes.
    y += 2 * l.summaryLine;
    if (modeTitles_.isEmpty()) return;

    y += kGap;
    p.setFont(smallFont());
    qreal x = margin;
    const QColor ground = tokenColor(Token::background200, this);
    const QColor edge = tokenColor(Token::border, this);
    for (const auto& chip : l.chips) {
        design::drawCachedBox(p, QRectF(x, y, chip.width, kChipHeight), 4, ground,
                              std::pair{1.0, edge});
        p.setPen(secondary);
        p.drawStaticText(QPointF(x + kChipPad, y + (kChipHeight - chip.text.size().height()) / 2),
                         chip.text);
        // After the last chip x stands one gap beyond it, which is where the "+N" text starts;
        // layoutFor() counted that gap when it chose the chips.
        x += chip.width + kChipGap;
    }
    if (!l.more.isEmpty()) {
        p.setPen(secondary);
        p.drawStaticText(QPointF(x, y + (kChipHeight - l.moreText.size().height()) / 2),
                         l.moreText);
    }
}

// ---------------------------------------------------------------- CardGridLayout

CardGridLayout::CardGridLayout(bool centred, QWidget* parent) : QLayout(parent), centred_(centred) {
    // arrange() fills the whole rectangle it is given and does not look at margins, so there must
    // be none.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the cards in them: deleting a widget item leaves its widget
// alone.
CardGridLayout::~CardGridLayout() {
    for (auto* item : items_) delete item;
}

int CardGridLayout::columns(int width) {
    // n columns need n * minColumn + (n - 1) * spacing. Adding one spacing to both sides turns
    // that into a plain division: with a minimum of 300 and a spacing of 16, a width of 632 gives
    // 648 / 316 = 2. A width below one column still gives 1.
    return std::max(1, (width + spacing) / (minColumn + spacing));
}

// Replaces the cards on show, in the given order. The cards must already be children of the grid's
// widget: a card without a parent would open as a window of its own when shown here.
void CardGridLayout::setCards(const std::vector<QWidget*>& cards) {
    std::set<QWidget*> keep(cards.begin(), cards.end());
    for (auto* item : items_) {
        // A card left out is hidden but not deleted, so a cache can bring it back later. Cards
        // that stay are not hidden in between.
        if (!keep.count(item->widget())) item->widget()->hide();
        delete item;
    }
    items_.clear();
    for (QWidget* card : cards) {
        items_.push_back(new QWidgetItem(card));
        card->show();
    }
    // Drops the sizes held for the old cards, so that the parent layout asks for the height again.
    invalidate();
}

void CardGridLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* CardGridLayout::itemAt(int i) const {
    // Qt walks a layout by index until it gets null, so an index out of range must give null.
    return i >= 0 && i < count() ? items_[std::size_t(i)] : nullptr;
}

// The caller takes over the returned item and has to delete it, as QLayout requires.
QLayoutItem* CardGridLayout::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(i)];
    items_.erase(items_.begin() + i);
    return item;
}

QSize CardGridLayout::sizeHint() const {
    return {minColumn, heightForWidth(minColumn)};
}

// The width keeps room for one column; the height is 0 because the real one depends on the width
// and comes from heightForWidth().
QSize CardGridLayout::minimumSize() const {
    return {minColumn, 0};
}

int CardGridLayout::heightForWidth(int width) const {
    // The same pass as setGeometry() without moving anything, so the height promised and the
    // height used cannot differ.
    return arrange(QRect(0, 0, width, 0), false);
}

void CardGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Places the cards row by row when `apply` is set and returns the total height in both cases.
int CardGridLayout::arrange(const QRect& rect, bool apply) const {
    // An empty grid is 0 high; without this the last line would return minus one spacing.
    if (items_.empty()) return 0;
    const int cols = std::min<int>(columns(rect.width()), int(items_.size()));
    const int maxCols = columns(rect.width());
    // The cell is sized for the columns that would fit, not for the cards there are, so two cards
    // do not stretch over a wide page. At width 1000 with spacing 10 and three columns it is (1000
    // - 20) / 3 = 326, if maxColumn allows that.
    const int cell = std::min(maxColumn, (rect.width() - spacing * (maxCols - 1)) / maxCols);
    const int used = cols * cell + spacing * (cols - 1);
    // `used` covers just the columns that hold cards: two cells of 326 and a gap of 10 take 662,
    // so a centred grid starts 169 in. A last row with fewer cards starts at the same left edge as
    // the rows above.
    const int left = rect.x() + (centred_ ? (rect.width() - used) / 2 : 0);
    int y = rect.y();
    for (std::size_t start = 0; start < items_.size(); start += std::size_t(cols)) {
        int rowHeight = 0;
        const std::size_t end = std::min(items_.size(), start + std::size_t(cols));
        for (std::size_t i = start; i < end; ++i) {
            QLayoutItem* item = items_[i];
            // Heights are asked for at the real cell width, since wrapped titles depend on it, and
            // never go below the item's minimum. The tallest card sets the height of its whole
            // row.
            const int h = std::max(item->minimumSize().height(), item->hasHeightForWidth()
                                                                     ? item->heightForWidth(cell)
                                                                     : item->sizeHint().height());
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (std::size_t i = start; i < end; ++i)
                items_[i]->setGeometry(
                    QRect(left + int(i - start) * (cell + spacing), y, cell, rowHeight));
        }
        y += rowHeight + spacing;
    }
    // Takes off the spacing added after the last row: rows of 100 and 120 with a spacing of 10
    // bring y to 240 from the top, and the result is 230.
    return y - spacing - rect.y();
}

// ---------------------------------------------------------------- ToolboxView

ToolboxView::ToolboxView(ToolboxModel& model, ToolPageOptions pageOptions, QWidget* parent)
    : QWidget(parent), model_(model), pageOptions_(std::move(pageOptions)) {
    // Settled before anything uses pageOptions_: the sync() at the end starts the sidebar's width
    // change with this scheduler and hands it to the cards and pages.
    pageOptions_.scheduler = orTimer(std::move(pageOptions_.scheduler));
    setMinimumSize(620, 500);
    // A stored value that is not a boolean is ignored and leaves collapsed_ at its default.
    if (auto v = model_.defaults().value(collapsedKey); v && v->boolean())
        collapsed_ = *v->boolean();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QWidget(this);
    fill(sidebar_, Token::background100);
    sidebarLayout_ = new QVBoxLayout(sidebar_);
    sidebarLayout_->setSpacing(0);
    row->addWidget(sidebar_);

    auto* rule = new QWidget(this);
    rule->setFixedWidth(1);
    fill(rule, Token::border);
    row->addWidget(rule);

    auto* right = new QWidget(this);
    fill(right, Token::background200);
    contentLayout_ = new QVBoxLayout(right);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    row->addWidget(right, 1);

    // Top bar: toggle, separator, breadcrumb.
    auto* bar = new QWidget(right);
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    barRow->setSpacing(8);
    auto* toggle = new HoverButton(bar);
    toggle->symbol = QStringLiteral("sidebar.left");
    toggle->setFixedSize(28, 28);
    // syncTopBar() casts this back to HoverButton, so it must stay one.
    toggle_ = toggle;
    connect(toggle_, &QAbstractButton::clicked, this, [this] { setCollapsed(!collapsed_); });
    barRow->addWidget(toggle_);
    auto* sep = new QWidget(bar);
    sep->setFixedSize(1, 16);
    fill(sep, Token::border);
    barRow->addSpacing(4);
    barRow->addWidget(sep);
    barRow->addSpacing(4);
    crumbs_ = new QHBoxLayout;
    crumbs_->setSpacing(4);
    barRow->addLayout(crumbs_);
    barRow->addStretch(1);
    contentLayout_->addWidget(bar);

    // Search field, kept across every change so it keeps its focus and cursor.
    auto* box = new SearchBox(sidebar_);
    searchBox_ = box;
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 10, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new design::Icon(QStringLiteral("magnifyingglass"), 12, box));
    searchEdit_ = new QLineEdit(box);
    // The box needs the field before applyAppearance(), which returns early without one; that call
    // then sets the field's colours for the first time.
    box->edit = searchEdit_;
    box->applyAppearance();
    searchEdit_->setFrame(false);
    searchEdit_->setFont(design::Typeface::font(Face::regular, 13));
    searchEdit_->setPlaceholderText(
        QStringLiteral("Search %1 tools").arg(ToolRegistry::tools().size()));
    searchEdit_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;}"));
    // The filter is a child of the field it watches, so the two are destroyed together.
    searchEdit_->installEventFilter(new EscapeClears(searchEdit_));
    boxRow->addWidget(searchEdit_, 1);
    auto* clear = new HoverButton(box);
    clear->symbol = QStringLiteral("xmark.circle.fill");
    clear->symbolSize = 12;
    clear->ink = Token::gray900;
    clear->fillOnHover = false;
    clear->setFixedSize(16, 16);
    clear->setToolTip(QStringLiteral("Clear"));
    connect(clear, &QAbstractButton::clicked, searchEdit_, [this] { searchEdit_->clear(); });
    clear->setObjectName(QStringLiteral("searchClear"));
    auto* hint = new design::KeyHint(QStringLiteral("Ctrl+F"), QString(), box);
    hint->setObjectName(QStringLiteral("searchKeyHint"));
    boxRow->addWidget(clear);
    boxRow->addWidget(hint);
    searchTrailing_ = clear;
    searchHint_ = hint;
    // Typing goes to the model and comes back through changed() to sync(), which finds the field
    // already holding that text and leaves it, and with it the cursor, alone.
    connect(searchEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        syncSearchTrailing();
        model_.setSearch(t);
    });
    clear->hide();

    // Binds a key for the whole window, so it works whichever child has the focus, the search
    // field included.
    auto keys = [this](const QKeySequence& seq, auto fn) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, fn);
        return s;
    };
    keys(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] { setCollapsed(!collapsed_); });
    keys(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { expandAndSearch(false); });
    keys(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] {
        // Only a tool's page has a category to go back to.
        if (model_.dropped().empty() && model_.search().isEmpty() && model_.shownTool())
            model_.showCategory(model_.category());
    });
    (void)keys;

    connect(&model_, &ToolboxModel::changed, this, [this] { sync(); });
    lastRail_ = rail();
    // The first build of the sidebar, the crumbs and the page. It uses the search field, the
    // crumbs' layout and the page options, so it has to come after all of them.
    sync();
}

ToolboxView::~ToolboxView() = default;

void ToolboxView::setCollapsed(bool collapsed) {
    // The choice is stored even when nothing changes on screen, but nothing is rebuilt.
    if (collapsed == collapsed_) {
        model_.defaults().set(collapsedKey, collapsed);
        return;
    }
    collapsed_ = collapsed;
    model_.defaults().set(collapsedKey, collapsed);
    // The page is left as it is; only the sidebar and the toggle's tooltip depend on this flag.
    // The sidebar goes first.
    syncSidebar();
    syncTopBar();
}

// Reaches the open tool page and the cached cards; pages and cached cards made later read the
// setting from pageOptions_.
void ToolboxView::setReduceMotion(bool reduce) {
    pageOptions_.reduceMotion = reduce;
    if (toolPage_) toolPage_->setReduceMotion(reduce);
    for (auto* cache : {&categoryCards_, &searchCards_})
        for (auto& [id, card] : *cache) card->setMotion(pageOptions_.scheduler, reduce);
}

// The sidebar takes its new width over 0.15 s, eased out; at once with reduced motion or before
// the window shows.
void ToolboxView::resizeSidebar(bool isRail) {
    const int to = isRail ? railWidth : sidebarWidth;
    const int from = sidebar_->width();
    // Toggling twice in quick succession starts a second tween; the first one's remaining steps
    // see a different number and stop setting the width.
    const quint64 generation = ++railGeneration_;
    // A minimum width of 0 means that no fixed width was ever set, so the first sizing does not
    // animate from an arbitrary start.
    const bool instant =
        pageOptions_.reduceMotion || !isVisible() || from == to || sidebar_->minimumWidth() == 0;
    results::tween(this, pageOptions_.scheduler, railMs, instant,
                   [this, from, to, generation](double p) {
                       if (generation != railGeneration_) return;
                       // Moves a fixed width, which the row layout cannot override, in step with
                       // p: between 240 and 64, p = 0.5 gives 152.
                       sidebar_->setFixedWidth(int(std::lround(from + (to - from) * p)));
                   });
}

void ToolboxView::expandAndSearch(bool isNarrow) {
    // The rail's search entry passes narrow(): in a window without room for the sidebar, expanding
    // would only change the stored choice and show nothing.
    if (collapsed_ && !isNarrow) setCollapsed(false);
    // After the widened sidebar is laid out; in the rail there is no field to focus.
    QTimer::singleShot(0, this, [this] {
        // rail() is asked when this runs, not when it was queued, so a change made in between
        // counts.
        if (!rail()) searchEdit_->setFocus(Qt::ShortcutFocusReason);
    });
}

void ToolboxView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when a threshold is crossed, not at each step while the window is dragged.
    // syncSidebar() records the new rail state itself.
    if (rail() != lastRail_) syncSidebar();
    if (narrow() != lastNarrow_) {
        lastNarrow_ = narrow();
        syncTopBar();
    }
}

void ToolboxView::sync() {
    if (searchEdit_->text() != model_.search()) {
        // Without the block, setText() would send the text back to the model through textChanged
        // and start another sync() inside this one. Writing only a different text keeps the cursor
        // from jumping while the user types.
        const QSignalBlocker block(searchEdit_);
        searchEdit_->setText(model_.search());
    }
    // Called by hand because the blocked signal above would have done it.
    syncSearchTrailing();
    // A keystroke in the search changes only the page: the sidebar and the crumbs are rebuilt
    // only when what they show changes.
    const bool listing = model_.search().isEmpty() && model_.dropped().empty();
    // A key of what the sidebar shows. With no search and no files, category id "text", tool "a"
    // and recent tools a and b, it is "1text|a|a,b,". The leading digit matters because no row is
    // marked as selected during a search or a drop.
    std::string sideKey = std::to_string(listing) + std::string(categoryId(model_.category())) +
                          "|" + model_.toolID().value_or("") + "|";
    for (const auto& id : model_.recent()) sideKey += id + ",";
    if (sideKey != sidebarKey_) syncSidebar();
    // The sidebar's key alone cannot tell a search from waiting files, as both make it begin with
    // 0, yet their crumbs differ; the two extra digits separate them. The search text is left out,
    // so further letters rebuild nothing here.
    const std::string barKey = std::to_string(model_.dropped().empty()) +
                               std::to_string(model_.search().isEmpty()) + sideKey;
    if (barKey != topBarKey_) {
        topBarKey_ = barKey;
        syncTopBar();
    }
    sidebarKey_ = sideKey;
    // Runs on every change, because the search results and the drop suggestions depend on text and
    // files that neither key holds.
    syncPage();
}

// The clear button while the field holds text, the key hint while it is empty.
void ToolboxView::syncSearchTrailing() {
    const bool empty = searchEdit_->text().isEmpty();
    searchTrailing_->setVisible(!empty);
    searchHint_->setVisible(empty);
}

// Builds the sidebar anew for its present form, rail or full. Only the search box survives: it is
// a child of sidebar_, so emptying the layout removes its place but not the widget, and it is
// hidden or added back below.
void ToolboxView::syncSidebar() {
    const bool isRail = rail();
    lastRail_ = isRail;
    resizeSidebar(isRail);
    const int side = isRail ? 12 : 16;
    sidebarLayout_->setContentsMargins(side, 52, side, 0);

    if (brand_) discard(brand_);
    if (entries_) discard(entries_);
    while (sidebarLayout_->count()) delete sidebarLayout_->takeAt(0);

    if (isRail) {
        auto* mark = new QLabel(sidebar_);
        // Without a mark image the label stays empty and still takes its place in the layout.
        if (const auto& image = design::Brand::mark()) {
            const QImage tinted =
                design::Brand::tinted(*image, tokenColor(Token::gray1000, sidebar_));
            mark->setPixmap(QPixmap::fromImage(
                tinted.scaledToHeight(24 * devicePixelRatio(), Qt::SmoothTransformation)));
        }
        mark->setAlignment(Qt::AlignCenter);
        brand_ = mark;
    } else {
        auto* logo = new QWidget(sidebar_);
        auto* l = new QHBoxLayout(logo);
        l->setContentsMargins(8, 0, 8, 0);
        l->addWidget(new design::BrandLogo(24, logo));
        l->addStretch(1);
        brand_ = logo;
    }
    sidebarLayout_->addWidget(brand_);
    sidebarLayout_->addSpacing(24);

    entries_ = new QWidget(sidebar_);
    auto* outer = new QVBoxLayout(entries_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // While a search or waiting files fill the page, neither a recent tool nor a category is shown
    // as selected.
    const bool listing = model_.search().isEmpty() && model_.dropped().empty();
    if (isRail) {
        searchBox_->hide();
        auto* find =
            new SidebarEntry(QStringLiteral("magnifyingglass"), QStringLiteral("Search  Ctrl+F"),
                             std::nullopt, false, true, entries_);
        connect(find, &QAbstractButton::clicked, this, [this] { expandAndSearch(narrow()); });
        outer->addWidget(find);
        outer->addSpacing(12);
    } else {
        // The emptied layout no longer holds the box, so it is added again, between the brand and
        // the entries.
        sidebarLayout_->addWidget(searchBox_);
        searchBox_->show();
        sidebarLayout_->addSpacing(24);
    }

    auto* scroll = new QScrollArea(entries_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scroll bar is drawn, but the list still moves with the wheel when it is taller than the
    // sidebar.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(2);
    auto sectionLabel = [&](const QString& text) {
        auto* label = makeText(text, kMedium, 11, Token::gray900, list);
        label->setContentsMargins(8, 0, 8, 4);
        col->addWidget(label);
    };
    if (!isRail) {
        // Stored ids that the registry does not know are skipped, and the heading appears only if
        // some tool is left.
        std::vector<const Tool*> recent;
        for (const auto& id : model_.recent())
            if (const Tool* t = ToolRegistry::tool(id)) recent.push_back(t);
        if (!recent.empty()) {
            sectionLabel(QStringLiteral("Recent"));
            for (const Tool* t : recent) {
                const bool selected = listing && model_.toolID() == t->id();
                auto* e = new SidebarEntry(qs(ToolSymbols::symbol(*t)),
                                           QString::fromStdString(t->title()), std::nullopt,
                                           selected, false, list);
                // Waiting files go to the tool picked here, as to one picked from its card.
                connect(e, &QAbstractButton::clicked, this, [this, t] { model_.open(*t); });
                col->addWidget(e);
            }
            col->addSpacing(16);
        }
        sectionLabel(QStringLiteral("Categories"));
    }
    for (ToolCategory c : allCategories()) {
        const bool selected = listing && model_.category() == c;
        auto* e = new SidebarEntry(
            qs(categorySymbol(c)), qs(categoryTitle(c)),
            isRail ? std::nullopt : std::optional<int>(int(ToolRegistry::tools(c).size())),
            selected, isRail, list);
        connect(e, &QAbstractButton::clicked, this, [this, c] {
            // Waiting files come before everything else in syncPage(), so they must be cleared or
            // the drop page would stay over the chosen category.
            model_.setDropped({});
            model_.showCategory(c);
        });
        col->addWidget(e);
    }
    col->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
    sidebarLayout_->addWidget(entries_, 1);
}

void ToolboxView::syncTopBar() {
    const bool canExpand = !narrow();
    lastNarrow_ = narrow();
    // `ink` belongs to HoverButton and is a plain field, hence the cast here and the update()
    // below.
    auto* toggle = static_cast<HoverButton*>(toggle_);
    toggle->setEnabled(canExpand);
    toggle->ink = canExpand ? Token::gray1000 : Token::gray700;
    toggle->setToolTip(!canExpand ? QStringLiteral("Widen the window to show the sidebar")
                       : rail()   ? QStringLiteral("Show sidebar (Ctrl+Alt+S)")
                                  : QStringLiteral("Hide sidebar (Ctrl+Alt+S)"));
    toggle->update();

    // takeAt() hands over the layout item but not the widget in it, so the two are released
    // separately. It returns null when the row is empty, which ends the loop.
    while (QLayoutItem* item = crumbs_->takeAt(0)) {
        if (item->widget()) discard(item->widget());
        delete item;
    }
    QWidget* bar = toggle_->parentWidget();
    auto crumb = [&](const QString& title, bool current, std::function<void()> action) {
        auto* b = new HoverButton(bar);
        b->setText(title);
        // Set before addWidget(), because the button's width depends on it. The current crumb is
        // disabled and so does not answer to clicks.
        b->current = current;
        b->setEnabled(!current);
        b->setFixedHeight(26);
        if (action) connect(b, &QAbstractButton::clicked, this, action);
        crumbs_->addWidget(b);
    };
    // The same order as in syncPage(): waiting files, then a search, then the tool or category.
    // The two must agree, or the crumbs would name a page that is not shown.
    if (!model_.dropped().empty()) {
        crumb(QStringLiteral("Dropped files"), true, nullptr);
    } else if (!model_.search().isEmpty()) {
        crumb(QStringLiteral("Search"), true, nullptr);
    } else {
        const Tool* tool = model_.shownTool();
        const ToolCategory c = model_.category();
        // The category is itself the current crumb when no tool is open; otherwise it is the way
        // back to the category's page.
        crumb(qs(categoryTitle(c)), tool == nullptr, [this, c] { model_.showCategory(c); });
        if (tool) {
            crumbs_->addWidget(new design::Icon(QStringLiteral("chevron.right"), 9, bar));
            crumb(QString::fromStdString(tool->title()), true, nullptr);
        }
    }
}

// Reads the titles back from the row. The chevron is not a button, so the cast skips it: a tool
// "Counter" under "Text" gives just those two.
QStringList ToolboxView::breadcrumb() const {
    QStringList out;
    for (int i = 0; i < crumbs_->count(); ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(crumbs_->itemAt(i)->widget()))
            out << b->text();
    return out;
}

void ToolboxView::showPage(QWidget* page) {
    if (page_ == page) return;
    // The drop suggestions are few and built anew each time; the list pages stay.
    if (page_ && page_ == page) return;
    if (page_) {
        contentLayout_->removeWidget(page_);
        // The category and search pages are kept for reuse and only hidden; a tool or drop page is
        // given up for good.
        if (page_ == category_ || page_ == search_)
            page_->hide();
        else
            discard(page_);
    }
    // Forgets the tool page that was just discarded, so that setReduceMotion() does not reach it
    // and syncPage() builds a new one next time. It has to run while page_ still names the old
    // page.
    if (page_ == toolPage_ && page != toolPage_) {
        toolPage_ = nullptr;
        pageTool_.clear();
    }
    page_ = page;
    contentLayout_->addWidget(page_, 1);
    page_->show();
}

void ToolboxView::syncPage() {
    // Files outrank the search: text typed while they wait goes to dropPage(), which narrows its
    // suggestions by it, and not to the results page.
    if (!model_.dropped().empty()) {
        showPage(dropPage());
        return;
    }
    if (!model_.search().isEmpty()) {
        showPage(searchPage());
        return;
    }
    if (const Tool* tool = model_.shownTool()) {
        // One page per tool: another tool, or coming back from a search, builds it anew.
        if (toolPage_ && pageTool_ == tool->id() && page_ == toolPage_) return;
        auto* page = new ToolPage(*tool, model_, pageOptions_, this);
        showPage(page);
        // Set after showPage(), which clears both values when it replaces another tool's page.
        toolPage_ = page;
        pageTool_ = tool->id();
        return;
    }
    showPage(categoryPage());
}

// Returns the tool's card from the cache, making it at first use. `withCategory` counts only then,
// so a cache must always be used with the same value: false for categoryCards_, true for
// searchCards_.
ToolCard* ToolboxView::cardFor(std::map<std::string, ToolCard*>& cache, const Tool& tool,
                               bool withCategory) {
    auto it = cache.find(tool.id());
    if (it != cache.end()) return it->second;
    // Made without a parent; the caller puts it into its grid before showing it.
    auto* card = new ToolCard(tool, withCategory);
    card->setMotion(pageOptions_.scheduler, pageOptions_.reduceMotion);
    // The connection keeps a reference to the tool, not a copy, so the tool must live as long as
    // the card.
    connect(card, &QAbstractButton::clicked, this, [this, &tool] { model_.open(tool); });
    cache[tool.id()] = card;
    return card;
}

Page* ToolboxView::categoryPage() {
    // The frame is built once and only its contents change below, for whichever category is on
    // show.
    if (!category_) {
        category_ = new Page(this);
        auto* header = new QWidget(category_);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 8, 0, 0);
        row->setSpacing(16);
        categoryTileHost_ = header;
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        categoryTitle_ = makeText({}, kSemiBold, 24, Token::gray1000, header);
        QFont f = categoryTitle_->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        categoryTitle_->setFont(f);
        categoryLine_ = makeText({}, kRegular, 13, Token::gray900, header, true);
        words->addWidget(categoryTitle_);
        words->addWidget(categoryLine_);
        row->addLayout(words, 1);
        category_->addWidget(header);
        categoryGrid_ = new QWidget(category_);
        // A layout constructed with a widget installs itself there, so no pointer is kept; the
        // cast of layout() below relies on that.
        new CardGridLayout(false, categoryGrid_);
        category_->addWidget(categoryGrid_);
        categoryEmpty_ = makeText({}, kRegular, 13, Token::gray900, category_, true);
        category_->addWidget(categoryEmpty_);
        category_->column()->addStretch(1);
    }
    const ToolCategory c = model_.category();
    const auto tools = ToolRegistry::tools(c);
    if (categoryTile_) discard(categoryTile_);
    categoryTile_ = new IconTile(qs(categorySymbol(c)), 48, categoryTileHost_);
    // Index 0 puts the new tile back to the left of the title and the line.
    static_cast<QHBoxLayout*>(categoryTileHost_->layout())->insertWidget(0, categoryTile_);
    categoryTitle_->setText(qs(categoryTitle(c)));
    // For example "12 tools", a middle dot, then the category's description.
    categoryLine_->setText(toolsLine(tools.size(), "tool") + QStringLiteral(" \u00B7 ") +
                           categoryBlurb(c));
    std::vector<QWidget*> cards;
    for (const Tool* t : tools) cards.push_back(cardFor(categoryCards_, *t, false));
    // setParent() hides a widget even when the parent is the same, so it has to come before
    // setCards(), which shows the cards.
    for (QWidget* card : cards) card->setParent(categoryGrid_);
    static_cast<CardGridLayout*>(categoryGrid_->layout())->setCards(cards);
    categoryGrid_->setVisible(!tools.empty());
    categoryEmpty_->setText(QStringLiteral("No ") + qs(categoryTitle(c)).toLower() +
                            QStringLiteral(" tools yet. They\u2019re on the roadmap."));
    categoryEmpty_->setVisible(tools.empty());
    // The page is shared by the categories and would otherwise open where the last one was
    // scrolled to.
    category_->verticalScrollBar()->setValue(0);
    return category_;
}

Page* ToolboxView::searchPage() {
    if (!search_) {
        search_ = new Page(this);
        auto* header = new QWidget(search_);
        auto* words = new QVBoxLayout(header);
        words->setContentsMargins(0, 0, 0, 0);
        words->setSpacing(4);
        searchTitle_ = makeText({}, kSemiBold, 24, Token::gray1000, header);
        QFont f = searchTitle_->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        searchTitle_->setFont(f);
        // Lets the title shrink below the width of its text, so a long search does not force the
        // page wider; the tooltip holds the whole title.
        searchTitle_->setMinimumWidth(1);
        searchLine_ = makeText({}, kRegular, 13, Token::gray900, header, true);
        words->addWidget(searchTitle_);
        words->addWidget(searchLine_);
        search_->addWidget(header);
        searchGrid_ = new QWidget(search_);
        new CardGridLayout(true, searchGrid_);
        search_->addWidget(searchGrid_);
        search_->column()->addStretch(1);
    }
    const QString text = model_.search();
    std::vector<QWidget*> cards;
    std::set<std::string> seen;
    // The limit counts commands, not tools, and several commands can belong to one tool. Only a
    // tool's first hit adds a card, so hits A, B, A give the cards A, B and the search's order is
    // kept.
    for (const Command& c : ToolRegistry::search(text.toStdString(), 200)) {
        if (!seen.insert(c.tool->id()).second) continue;
        cards.push_back(cardFor(searchCards_, *c.tool, true));
    }
    // A cached card already in this grid is left alone, which spares it the hiding that
    // setParent() brings with each letter typed.
    for (QWidget* card : cards)
        if (card->parentWidget() != searchGrid_) card->setParent(searchGrid_);
    static_cast<CardGridLayout*>(searchGrid_->layout())->setCards(cards);
    const QString title = QStringLiteral("Results for \u201C") + text + QStringLiteral("\u201D");
    searchTitle_->setText(title);
    searchTitle_->setToolTip(title);
    searchLine_->setText(
        cards.empty()
            ? QStringLiteral("No tools match. Try a shorter word, like \u201Cpdf\u201D or "
                             "\u201Cresize\u201D.")
            : toolsLine(cards.size(), "tool"));
    // With no match the grid is hidden, and the line above carries the advice instead.
    searchGrid_->setVisible(!cards.empty());
    return search_;
}

// Builds the page for the waiting files; syncPage() calls it only when there is at least one. It
// is made anew at each change, so the lists below need no updating in place.
Page* ToolboxView::dropPage() {
    const auto files = model_.dropped();
    auto* page = new Page(this);
    auto* header = new QWidget(page);
    auto* words = new QVBoxLayout(header);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(4);
    const QString title = files.size() == 1
                              ? QString::fromStdString(files.front().filename().string())
                              : QString::number(files.size()) + QStringLiteral(" files");
    dropTitle_ = makeText({}, kSemiBold, 24, Token::gray1000, header);
    dropTitle_->setMinimumWidth(1);
    // Cut in the middle, so both the start of a file name and its extension stay readable. The
    // tooltip keeps the full title, and pageTitle() reads it from there.
    dropTitle_->setText(dropTitle_->fontMetrics().elidedText(title, Qt::ElideMiddle, 700));
    dropTitle_->setToolTip(title);
    const auto tools = ToolRegistry::tools(files);
    QString line = QStringLiteral("No tool opens this file type.");
    // One file that three tools take gives "3 tools can open it. Pick one."
    if (!tools.empty())
        line = QString::number(tools.size()) +
               (tools.size() == 1 ? QStringLiteral(" tool can open ")
                                  : QStringLiteral(" tools can open ")) +
               (files.size() == 1 ? QStringLiteral("it") : QStringLiteral("these")) +
               QStringLiteral(". Pick one.");
    // A search typed while files wait narrows the suggestions to the tools it matches.
    std::vector<const Tool*> offered = tools;
    if (const QString typed = model_.search().trimmed(); !typed.isEmpty()) {
        std::set<std::string> matching;
        // The limit is far above the 200 of searchPage(): a result cut off here would remove a
        // fitting tool from the suggestions.
        for (const Command& c : ToolRegistry::search(typed.toStdString(), 100000))
            matching.insert(c.tool->id());
        std::erase_if(offered, [&](const Tool* t) { return !matching.count(t->id()); });
        // Tells two empty lists apart: tools exist for these files but the typed text matches
        // none, as opposed to no tool for the files at all, whose line stays.
        if (offered.empty() && !tools.empty())
            line = QStringLiteral("No tools for ") +
                   (files.size() == 1 ? QStringLiteral("it") : QStringLiteral("these")) +
                   QStringLiteral(" match \u201C") + typed + QStringLiteral("\u201D.");
    }
    dropLine_ = makeText(line, kRegular, 13, Token::gray900, header, true);
    words->addWidget(dropTitle_);
    words->addWidget(dropLine_);
    page->addWidget(header);

    auto* card = new SectionCard(QStringLiteral("Files"), false, page);
    card->setSubtitle(FileSummary::text(files));
    auto* cancel =
        new design::Button(QStringLiteral("Cancel"), design::ButtonStyle::Kind::ghost, card);
    connect(cancel, &QAbstractButton::clicked, this, [this] { model_.setDropped({}); });
    card->trailing()->addWidget(cancel);
    auto* list = new QWidget(card);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The first six waiting files in the file pages' own rows, their pictures and descriptions
    // made off the GUI thread.
    auto* shown = new FileListModel(list);
    // The smaller of the count and 6 keeps the range inside the list: 8 files give six rows and
    // "and 2 more", while 4 give four rows and no such line.
    shown->setFiles({files.begin(), files.begin() + long(std::min<std::size_t>(files.size(), 6))});
    auto* view = new FileListView(shown, list);
    view->setObjectName(QStringLiteral("droppedFiles"));
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fixed at the height of the rows just set, so the files must be in the model before this.
    view->setFixedHeight(view->sizeHint().height());
    view->remove = [this](const Path& file) {
        // Starts from the model's present list, not the one this page was built from. Equal paths
        // go together, and removing the last file empties the list, which takes this page away.
        auto left = model_.dropped();
        std::erase(left, file);
        model_.setDropped(std::move(left));
    };
    rows->addWidget(view);
    if (files.size() > 6) {
        auto* more = makeText(QStringLiteral("and %1 more").arg(files.size() - 6), kRegular, 11,
                              Token::gray900, list);
        more->setContentsMargins(16, 0, 16, 0);
        more->setFixedHeight(36);
        rows->addWidget(more);
    }
    card->setContent(list);
    page->addWidget(card);

    // Groups the suggestions in the order of allCategories(); within a group they keep the
    // registry's order.
    for (ToolCategory c : allCategories()) {
        std::vector<QWidget*> cards;
        auto* group = new QWidget(page);
        for (const Tool* t : offered) {
            if (t->category() != c) continue;
            // Not taken from the caches: these cards belong to this page and go with it.
            auto* tc = new ToolCard(*t, false, nullptr);
            connect(tc, &QAbstractButton::clicked, this, [this, t] { model_.open(*t); });
            cards.push_back(tc);
        }
        if (cards.empty()) {
            // The group was made before its cards were known, so a category without any has to
            // remove it again, or an empty widget would stay on the page.
            delete group;
            continue;
        }
        auto* col = new QVBoxLayout(group);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(new design::Icon(qs(categorySymbol(c)), 12, group));
        heading->addWidget(new design::Label(qs(categoryTitle(c)), group));
        heading->addStretch(1);
        col->addLayout(heading);
        auto* grid = new QWidget(group);
        auto* layout = new CardGridLayout(true, grid);
        // The cards were made without a parent, and setCards() shows them, so they move into the
        // grid first.
        for (QWidget* w : cards) w->setParent(grid);
        layout->setCards(cards);
        col->addWidget(grid);
        page->addWidget(group);
    }
    page->column()->addStretch(1);
    // Lets pageTitle() and pageLine() recognise this page; dropTitle_ and dropLine_ belong to the
    // page built last.
    drop_ = page;
    return page;
}

QString ToolboxView::pageTitle() const {
    // The tooltip and not the text, which may have been shortened. A tool's page matches none of
    // these cases and gives an empty title.
    if (page_ && page_ == drop_) return dropTitle_->toolTip();
    if (page_ == search_) return searchTitle_->text();
    if (page_ == category_) return categoryTitle_->text();
    return {};
}

QString ToolboxView::pageLine() const {
    if (page_ && page_ == drop_) return dropLine_->text();
    if (page_ == search_) return searchLine_->text();
    if (page_ == category_) return categoryLine_->text();
    return {};
}

ToolCard* ToolboxView::card(const std::string& toolID) const {
    const auto& cache = page_ == search_ ? searchCards_ : categoryCards_;
    if (page_ != search_ && page_ != category_) return nullptr;
    auto it = cache.find(toolID);
    // The cache also holds cards of categories shown earlier, which setCards() has hidden; those
    // count as absent. isHidden() asks about the card itself, so this works before the window is
    // shown.
    return it != cache.end() && !it->second->isHidden() ? it->second : nullptr;
}

QAbstractButton* ToolboxView::sidebarEntry(const QString& title) const {
    for (auto* b : sidebar_->findChildren<QAbstractButton*>())
        if (b->text() == title && b->isVisibleTo(sidebar_)) return b;
    return nullptr;
}

}  // namespace quorvant::app
