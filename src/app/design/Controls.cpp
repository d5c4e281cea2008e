/*
 * Custom-painted controls that look up their colours from the palette tokens as they draw, so a
 * repaint is enough to follow a change of appearance. The embedded Qt text widgets are the
 * exception: they draw their own text, and applyAppearance() has to hand them new colours. Changes
 * of state call update() and show at the next paint, while edits and choices go out through
 * optional callbacks. Size hints and paint code repeat the same paddings and must be changed
 * together.
 */
#include "app/design/Controls.hpp"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <thread>

#include "app/RunThread.hpp"
#include "app/design/Brand.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"

namespace quorvant::design {

namespace {

// Scales the alpha the colour already has: 0.5 with an opacity of 0.8 gives 0.4.
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

// Sets Qt's palette roles of an embedded text widget from the tokens.
void colourText(QWidget* w, const QWidget* owner) {
    // Starts from the widget's present palette, so roles not set here keep their colours.
    QPalette pal = w->palette();
    const QColor text = Palette::resolve(Token::gray1000, owner);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::PlaceholderText, Palette::resolve(Token::gray700, owner));
    // Transparent, so that the rounded box the owner paints behind the text widget shows through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Highlight, withOpacity(Palette::resolve(Token::blue, owner), 0.3));
    pal.setColor(QPalette::HighlightedText, text);
    w->setPalette(pal);
}

}  // namespace

void drawBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill,
             std::optional<std::pair<qreal, QColor>> stroke) {
    // The render hint, pen and brush set here stay on the painter, so a caller must choose its own
    // pen before drawing text.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    if (stroke) {
        const qreal w = stroke->first;
        QPen pen(stroke->second, w);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path. Moving the path in by half the width keeps it inside
        // `rect`: on a box 32 high, a stroke of 1 runs from 0.5 to 31.5, and a radius of 6 becomes
        // 5.5 to stay parallel to the edge.
        const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.drawRoundedRect(inner, std::max<qreal>(0, radius - w / 2),
                          std::max<qreal>(0, radius - w / 2));
    }
}

void drawCachedBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill,
                   std::optional<std::pair<qreal, QColor>> stroke) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Holds everything that changes the pixels, and leaves out the position so that equal boxes
    // share one pixmap. A new drawing parameter must be added here too, or boxes that differ in it
    // would get each other's picture.
    const QString key = QStringLiteral("box|%1|%2|%3|%4|%5|%6|%7")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(fill.rgba(), 0, 16)
                            .arg(stroke ? stroke->first : 0.0)
                            .arg(stroke ? stroke->second.rgba() : 0u, 0, 16)
                            .arg(dpr);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        // Rounded up, so a fractional size loses no edge: 100.5 at a ratio of 1.5 is 150.75 and
        // gets 151 device pixels.
        pm =
            QPixmap(QSize(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr))));
        // Set before painting starts, so that drawBox() below can work in the same logical units
        // as `rect`.
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter into(&pm);
        drawBox(into, QRectF(QPointF(0, 0), rect.size()), radius, fill, stroke);
        // Painting must end before the pixmap is copied into the cache.
        into.end();
        QPixmapCache::insert(key, pm);
    }
    p.drawPixmap(rect.topLeft(), pm);
}

// ---- ButtonStyle

QColor ButtonStyle::background(Kind kind, bool pressed, bool hovering, Appearance a) {
    // Pressed is tested before hovering, because the pointer is normally over a button while it is
    // held down.
    switch (kind) {
        case Kind::primary: {
            const QColor base = Palette::color(Token::gray1000, a);
            if (pressed) return withOpacity(base, 0.8);
            if (hovering) return withOpacity(base, 0.9);
            return base;
        }
        case Kind::secondary:
            if (pressed) return Palette::color(Token::gray200, a);
            if (hovering) return Palette::color(Token::gray100, a);
            return Palette::color(Token::background100, a);
        case Kind::ghost:
            if (pressed) return Palette::color(Token::gray200, a);
            if (hovering) return Palette::color(Token::gray100, a);
            return Qt::transparent;
    }
    return Qt::transparent;
}

QColor ButtonStyle::foreground(Kind kind, Appearance a) {
    // The primary button is filled with gray1000, the text colour of the other kinds, so its own
    // text takes the background colour to stand out.
    return Palette::color(kind == Kind::primary ? Token::background100 : Token::gray1000, a);
}

QSize ButtonStyle::sizeFor(const QString& text) {
    QFontMetricsF fm(Typeface::font(Face::medium, 13));
    // The text rounded up plus the 12 pixels on either side that paint() leaves free: a text 40.2
    // wide gives 41 + 24 = 65.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 24, 32};
}

void ButtonStyle::paint(QPainter& p, const QRectF& rect, Kind kind, const QString& text,
                        bool pressed, bool hovering, bool enabled, Appearance a) {
    p.save();
    // Applies to fill, stroke and text alike, so a disabled button fades as a whole. The restore()
    // at the end takes it off the caller's painter again.
    p.setOpacity(enabled ? 1.0 : 0.5);
    std::optional<std::pair<qreal, QColor>> stroke;
    if (kind == Kind::secondary) {
        stroke = {{1.0, Palette::color(hovering ? Token::gray500 : Token::border, a)}};
    }
    drawBox(p, rect, 6, background(kind, pressed, hovering, a), stroke);
    // Set after drawBox(), which leaves the painter with no pen or with the stroke's.
    p.setPen(foreground(kind, a));
    p.setFont(Typeface::font(Face::medium, 13));
    p.drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignCenter, text);
    p.restore();
}

Button::Button(const QString& text, ButtonStyle::Kind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Button::sizeHint() const {
    return ButtonStyle::sizeFor(text());
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ButtonStyle::paint(p, rect(), kind_, text(), isDown(), hovering_, isEnabled(),
                       Palette::appearanceOf(this));
}

void Button::enterEvent(QEnterEvent* e) {
    hovering_ = true;
    // The hover flag is this class's own, so the repaint has to be asked for here.
    update();
    QAbstractButton::enterEvent(e);
}

void Button::leaveEvent(QEvent* e) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

// ---- KeyHint

QString keyNames(const QString& keys) {
    static const std::pair<char16_t, const char*> kNames[] = {{u'\u21E7', "Shift"},
                                                              {u'\u232B', "Backspace"},
                                                              {u'\u2325', "Alt"},
                                                              {u'\u2303', "Ctrl"},
                                                              {u'\u2318', "Ctrl"}};
    QStringList parts;
    for (const QString& part : keys.split(u' ', Qt::SkipEmptyParts)) {
        QString named = part;
        for (const auto& [symbol, name] : kNames)
            if (part == QChar(symbol)) named = QString::fromLatin1(name);
        parts << named;
    }
    return parts.join(u'+');
}

KeyHint::KeyHint(const QString& keys, const QString& label, QWidget* parent)
    : QWidget(parent), keys_(keyNames(keys)), label_(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF KeyHint::capRect() const {
    QFontMetricsF fm(Typeface::font(Face::medium, 11));
    // The text plus 5 pixels on each side, but at least 20 wide: a text of 8 gives a cap of 20, a
    // text of 30 one of 40.
    const qreal w = std::max<qreal>(20, fm.horizontalAdvance(keys_) + 10);
    const qreal h = std::max<qreal>(18, fm.height());
    return {0, (height() - h) / 2, w, h};
}

QSize KeyHint::sizeHint() const {
    QFontMetricsF cap(Typeface::font(Face::medium, 11));
    QFontMetricsF label(Typeface::font(Face::regular, 11));
    // The same cap width as in capRect(), then the gap of 6 and the label. With texts of 30 and 40
    // that is 40 + 6 + 40 = 86.
    const qreal w = std::max<qreal>(20, cap.horizontalAdvance(keys_) + 10) + 6 +
                    label.horizontalAdvance(label_);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::max<qreal>(18, cap.height()))};
}

void KeyHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF cap = capRect();
    drawBox(p, cap, 4, Palette::resolve(Token::gray100, this),
            {{1.0, Palette::resolve(Token::border, this)}});
    p.setPen(Palette::resolve(Token::gray900, this));
    p.setFont(Typeface::font(Face::medium, 11));
    p.drawText(cap, Qt::AlignCenter, keys_);
    p.setFont(Typeface::font(Face::regular, 11));
    p.drawText(QRectF(cap.right() + 6, 0, width() - cap.right() - 6, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- TextEditor

TextEditor::TextEditor(const QString& placeholder, bool editable, QWidget* parent)
    : QWidget(parent), editor_(new QPlainTextEdit(this)), editable_(editable) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);  // keeps the focus outline clear of the text
    layout->addWidget(editor_);
    // The frame comes from this widget's paintEvent() instead.
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->document()->setDocumentMargin(6);
    editor_->setPlaceholderText(placeholder);
    editor_->setFont(Typeface::font(Face::regular, 13));
    editor_->setReadOnly(!editable);
    editor_->viewport()->setAutoFillBackground(false);
    // Focus changes arrive at the editor and drops at its viewport, so eventFilter() has to watch
    // both.
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    // Fires for text set by code as well as for typing, so the callback may run during setText().
    QObject::connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (onTextChanged) onTextChanged(editor_->toPlainText());
    });
    applyAppearance();
}

TextEditor::~TextEditor() {
    // The inner editor outlives this object's members: it lets go of a prepared document first.
    if (document_) editor_->setDocument(nullptr);
}

QString TextEditor::text() const {
    return editor_->toPlainText();
}

void TextEditor::setText(const QString& text) {
    // Setting equal text again would reset the cursor and the undo history and report a change
    // that didn't happen, for example when a callback writes the same text back.
    if (editor_->toPlainText() != text) editor_->setPlainText(text);
}

TextEditor::Look TextEditor::look() const {
    const QTextDocument* doc = editor_->document();
    // The font goes along as a string, from which prepare() builds a QFont of its own.
    return {doc->defaultFont().toString(), doc->defaultTextOption(), doc->documentMargin()};
}

// Fills a document away from the editor, so that a long text can be loaded on a worker. `look`
// should come from the editor that will show it. The document belongs to the thread that calls
// this.
std::shared_ptr<QTextDocument> TextEditor::prepare(const QString& text, const Look& look) {
    // Freeing a large document takes as long as showing it: when the last owner lets go on the
    // thread the document belongs to, the document leaves that thread and is freed on one of its
    // own. Nothing else refers to it by then.
    std::shared_ptr<QTextDocument> doc(new QTextDocument, [](QTextDocument* d) {
        // The last owner let go on a thread other than the document's, so the document is freed
        // right there.
        if (d->thread() != QThread::currentThread()) {
            delete d;
            return;
        }
        // An object can be moved away just from the thread it belongs to, which this branch has
        // made sure of. It must be detached before the background thread deletes it.
        d->moveToThread(nullptr);
        app::RunThread::background([d](std::stop_token) { delete d; });
    });
    // Without this, the document would keep an undo history for its contents.
    doc->setUndoRedoEnabled(false);
    // The same font, wrapping and margin as the editor's own document, so that taking this one
    // over changes nothing that would lay the text out again.
    QFont font;
    // Font, wrapping and margin are set before the text, so the text goes in under its final
    // settings.
    font.fromString(look.font);
    doc->setDefaultFont(font);
    doc->setDefaultTextOption(look.option);
    doc->setDocumentMargin(look.margin);
    doc->setPlainText(text);
    return doc;
}

void TextEditor::setDocument(std::shared_ptr<QTextDocument> document) {
    // Nothing happens for a null document, or for the one already shown, which would otherwise be
    // laid out again.
    if (!document || document == document_) return;
    // Laid out here: a layout made on the worker would measure text with that thread's fonts.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    // QPlainTextEdit takes a document only if its layout is a QPlainTextDocumentLayout, hence the
    // order. It gets a bare pointer, and document_ below keeps the document alive while it is
    // shown.
    editor_->setDocument(document.get());
    // The document shown before goes only now, once the editor has let go of it.
    document_ = std::move(document);
}

bool TextEditor::focused() const {
    return editor_->hasFocus();
}

void TextEditor::applyAppearance() {
    colourText(editor_, this);
}

bool TextEditor::eventFilter(QObject* watched, QEvent* event) {
    // The outline belongs to this outer widget, which gets no focus event of its own when the
    // editor inside gains or loses it.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    // A read-only editor ignores keys already; this also refuses drops and pastes.
    if (!editable_ && (event->type() == QEvent::Drop || event->type() == QEvent::DragEnter)) {
        // True stops the event here, before the editor sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TextEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool focus = focused();
    // The focus outline is 2 pixels wide, exactly the layout's margin, so the editor on top
    // doesn't cover it.
    drawBox(p, rect(), 8, Palette::resolve(Token::background200, this),
            {{focus ? 2.0 : 1.0, Palette::resolve(focus ? Token::blue : Token::border, this)}});
}

// ---- Label

Label::Label(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize Label::sizeHint() const {
    QFontMetricsF fm(Typeface::font(Face::medium, 11));
    // Rounded up so that the last letter isn't cut off by a fraction of a pixel.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(fm.height()))};
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Palette::resolve(Token::gray900, this));
    p.setFont(Typeface::font(Face::medium, 11));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---- Icon

Icon::Icon(const QString& name, qreal size, QWidget* parent)
    : QWidget(parent), name_(name), size_(size) {
    setFixedSize(16, 16);
}

void Icon::paintEvent(QPaintEvent*) {
    const QPixmap pm = Symbols::render(name_.toStdString(), Palette::resolve(Token::gray900, this),
                                       size_, devicePixelRatioF());
    // A symbol that can't be drawn leaves the 16 × 16 space blank, and the layout around it
    // doesn't move.
    if (pm.isNull()) return;
    QPainter p(this);
    // Centred in the 16-pixel box: a symbol of 11 starts at 2.5. One larger than 16 would start
    // outside the widget and be clipped.
    p.drawPixmap(QPointF((16 - size_) / 2, (16 - size_) / 2), pm);
}

// ---- Field

Field::Field(const QString& placeholder, bool secure, std::optional<int> width, QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(line_);
    // The box and its focus outline are drawn by paintEvent(), so the line edit shows no frame.
    line_->setFrame(false);
    line_->setPlaceholderText(placeholder);
    line_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    line_->setFont(Typeface::font(Face::regular, 13));
    line_->installEventFilter(this);
    // textChanged also covers text set by code, so setText() with a new value reaches the callback
    // too.
    QObject::connect(line_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (onTextChanged) onTextChanged(t);
    });
    setFixedHeight(32);
    // A given width is fixed; without one the field grows with its layout.
    if (width) {
        setFixedWidth(*width);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    applyAppearance();
}

QString Field::text() const {
    return line_->text();
}
void Field::setText(const QString& text) {
    // Qt reports a change just when the text differs, so equal text doesn't reach the callback,
    // though the cursor still goes to the end.
    line_->setText(text);
}
bool Field::focused() const {
    return line_->hasFocus();
}
void Field::applyAppearance() {
    colourText(line_, this);
}

bool Field::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::eventFilter(watched, event);
}

void Field::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool focus = focused();
    drawBox(p, rect(), 6, Palette::resolve(Token::background200, this),
            {{focus ? 2.0 : 1.0, Palette::resolve(focus ? Token::blue : Token::border, this)}});
}

// ---- Toggle

Toggle::Toggle(bool isOn, QWidget* parent)
    : QAbstractButton(parent), knob_(new QVariantAnimation(this)), position_(isOn ? 1 : 0) {
    // Must come before setChecked(), which has no effect on a button that isn't checkable.
    setCheckable(true);
    // Done before `toggled` is connected, so the starting state neither runs the animation nor
    // calls onToggled. position_ was set to match it above.
    setChecked(isOn);
    setFixedSize(30, 18);
    setCursor(Qt::PointingHandCursor);
    knob_->setDuration(150);
    knob_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(knob_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toReal();
        update();
    });
    QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Starts from where the knob is now. Toggled back at 0.4 on its way to 1, it returns from
        // 0.4 without jumping to an end first.
        knob_->stop();
        knob_->setStartValue(position_);
        knob_->setEndValue(on ? 1.0 : 0.0);
        knob_->start();
        // Also reached when code calls setChecked() with a new state, not just on a click.
        if (onToggled) onToggled(on);
    });
}

void Toggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The track follows the checked state at once, while the knob is still sliding.
    p.setBrush(Palette::resolve(isChecked() ? Token::gray1000 : Token::gray300, this));
    p.drawRoundedRect(QRectF(0, 0, 30, 18), 9, 9);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrored for right-to-left layouts, where "on" puts the knob at the left end.
    const qreal t = rtl ? 1 - position_ : position_;
    // The left edge goes from 2 to 14. At the right end the 14-wide knob reaches 28, leaving the
    // same 2 pixels of the 30 free.
    const QRectF knob(2 + t * 12, 2, 14, 14);
    // A soft shadow just under the knob.
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(QColor(0, 0, 0, 31));
    p.drawEllipse(knob.translated(0, 0.5));
    p.setBrush(Palette::resolve(Token::background100, this));
    p.drawEllipse(knob);
}

// ---- Picker

Picker::Picker(std::vector<Option> options, const QString& selection, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)), selection_(selection) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

QString Picker::currentTitle(const std::vector<Option>& options, const QString& selection) {
    // An id that matches no option shows the first option's title. That is for display alone:
    // selection_ keeps the unknown id, and the menu then ticks nothing.
    for (const auto& o : options) {
        if (o.id == selection) return o.title;
    }
    return options.empty() ? QString() : options.front().title;
}

void Picker::setSelection(const QString& id) {
    // Choosing the current entry again is no change and doesn't call back. A new id is taken
    // without being looked up in options_.
    if (id == selection_) return;
    selection_ = id;
    update();
    if (onSelectionChanged) onSelectionChanged(id);
}

QMenu* Picker::buildMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    const QPixmap check = Symbols::render("checkmark", Palette::resolve(Token::gray1000, this), 16,
                                          devicePixelRatioF());
    for (const auto& o : options_) {
        QAction* action = menu->addAction(o.title);
        // The action carries the option's id, which openMenu() reads back, so two options may
        // share a title.
        action->setData(o.id);
        if (o.id == selection_) {
            action->setIcon(QIcon(check));
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    return menu;
}

void Picker::openMenu() {
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu, &QMenu::triggered, this,
                     [this](QAction* a) { setSelection(a->data().toString()); });
    // popup() returns at once, so the menu must outlive this call. It is on the heap and deletes
    // itself when closed.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize Picker::sizeHint() const {
    QFontMetricsF fm(Typeface::font(Face::regular, 13));
    qreal widest = 0;
    for (const auto& o : options_) widest = std::max(widest, fm.horizontalAdvance(o.title));
    // Padding, the widest title, a gap of 8, 16 for the chevron, and padding again: a title of 60
    // gives 104. Measuring every option keeps the width the same when the selection changes.
    return {static_cast<int>(std::ceil(10 + widest + 8 + 16 + 10)), 32};
}

void Picker::enterEvent(QEnterEvent* e) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void Picker::leaveEvent(QEvent* e) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void Picker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawBox(p, rect(), 6, Palette::resolve(hovering_ ? Token::gray100 : Token::background100, this),
            {{1.0, Palette::resolve(hovering_ ? Token::gray500 : Token::border, this)}});
    p.setPen(Palette::resolve(Token::gray1000, this));
    p.setFont(Typeface::font(Face::regular, 13));
    // Takes off the same 44 pixels that sizeHint() adds. If a layout makes the picker narrower
    // than its hint, the title is elided.
    const QRectF textRect(10, 0, width() - 10 - 8 - 16 - 10, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(currentTitle(options_, selection_),
                                                  Qt::ElideRight, textRect.width()));
    // The 9-pixel chevron is centred in its 16-pixel space, so it starts 3.5 pixels in.
    const QPixmap chevron = Symbols::render(
        "chevron.up.chevron.down", Palette::resolve(Token::gray900, this), 9, devicePixelRatioF());
    if (!chevron.isNull())
        p.drawPixmap(QPointF(width() - 10 - 16 + 3.5, (height() - 9) / 2.0), chevron);
}

// ---- Progress

Progress::Progress(std::optional<double> value, QWidget* parent) : QWidget(parent), value_(value) {
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double Progress::fraction(std::optional<double> value) {
    // With no value known, the bar stands at a fixed 30 percent.
    if (!value) return 0.3;
    // The floor keeps a sliver visible at the start: on a bar 200 wide, 0.01 is drawn as 0.04, or
    // 8 pixels. Negative values end here too, and 1.7 is cut to 1 below.
    if (!(*value >= 0.04)) return 0.04;  // also catches NaN
    return std::min(*value, 1.0);
}

void Progress::setValue(std::optional<double> value) {
    value_ = value;
    // The clamping happens while painting, so value_ keeps what was passed in.
    update();
}

void Progress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::resolve(Token::gray200, this));
    p.drawRoundedRect(QRectF(rect()), 1, 1);
    p.setBrush(Palette::resolve(Token::gray1000, this));
    p.drawRoundedRect(QRectF(0, 0, width() * fraction(value_), height()), 1, 1);
}

// ---- BrandLogo

BrandLogo::BrandLogo(qreal height, QWidget* parent) : QWidget(parent), height_(height) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The name is painted and not held as text, so assistive tools need it given separately.
    setAccessibleName(QStringLiteral("Quorvant"));
}

QSize BrandLogo::sizeHint() const {
    if (const auto& logo = Brand::logo()) {
        // The width follows the image's proportions: a logo of 400 × 100 at a height of 20 asks
        // for 80 × 20. Without an image the size is that of the name written out, which
        // paintEvent() then draws.
        return {static_cast<int>(std::ceil(logo->width() * height_ / logo->height())),
                static_cast<int>(std::ceil(height_))};
    }
    QFontMetricsF fm(Typeface::font(Face::semiBold, height_));
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("quorvant")))),
            static_cast<int>(std::ceil(fm.height()))};
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = Palette::resolve(Token::gray1000, this);
    if (const auto& logo = Brand::logo()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Coloured anew at each paint, so the logo follows a change between light and dark.
        const QImage tinted = Brand::tinted(*logo, ink);
        // Fits the image into the actual width and the wanted height. In a widget narrower than
        // its hint the logo shrinks in proportion and stays at the top left.
        const QSizeF size =
            QSizeF(tinted.size()).scaled(QSizeF(width(), height_), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(0, 0), size), tinted);
        return;
    }
    p.setPen(ink);
    p.setFont(Typeface::font(Face::semiBold, height_));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("quorvant"));
}

}  // namespace quorvant::design
