/*
 * Builds the editing controls a tool page shows for parameters: chips, segments, sliders, number
 * fields, colour wells, and the ParamControl that picks one by the parameter's kind. The value
 * lives as text behind a ValueBinding, and controls read it with get and write it with set instead
 * of owning it. In a number control, typing, arrow keys, step buttons, presets and slider drags
 * end in a write to that text followed by refresh, which redraws the parts from it. The flags
 * writing_ and typing_ keep that round trip from re-entering itself or overwriting what the user
 * is typing. Outside changes appear when the owner calls refresh.
 */
#include "app/toolpage/ParamControls.hpp"

#include <QColorDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/PageParts.hpp"
#include "core/util/CFormat.hpp"
#include "core/util/Number.hpp"
#include "tools/design/RGB.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;
using design::Typeface;

namespace {

double roundHalfAway(double x) {
    return std::round(x);  // std::round rounds halves away from zero
}

struct ChipLook {
    int height, font, padding, radius;
};

// Measuring and painting both take their numbers from here, so a chip's fixed size and its drawn
// text stay in step.
ChipLook look(Chip::Size size) {
    return size == Chip::Size::mode ? ChipLook{28, 13, 12, 6} : ChipLook{22, 11, 8, 5};
}

// A square step button showing a symbol; repeats while held.
class StepButton : public QAbstractButton {
  public:
    StepButton(const QString& symbol, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
        setFixedSize(28, 28);
        // With auto-repeat, QAbstractButton emits clicked again and again while the button is
        // held, so one connection to clicked serves both a tap and a long press.
        setAutoRepeat(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(symbol);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawBox(p, QRectF(rect()), 6, tokenColor(Token::background100, this),
                std::make_pair(1.0, tokenColor(Token::border, this)));
        const QPixmap pm = design::Symbols::render(
            symbol_.toStdString(), tokenColor(Token::gray1000, this), 12, devicePixelRatioF());
        // The 12-point symbol sits centred in the 28-point square: (28 - 12) / 2 = 8. A symbol
        // that gives no pixmap leaves just the empty box.
        if (!pm.isNull()) p.drawPixmap(QPointF(8, 8), pm);
    }

  private:
    QString symbol_;
};

// The whole toggle row is one button; the switch inside flips it too.
class ToggleRow : public QAbstractButton {
  public:
    explicit ToggleRow(QWidget* parent) : QAbstractButton(parent) { setFixedHeight(32); }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

  protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override must exist. It stays empty
    // because the switch and label inside the row paint themselves.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// ---- Chip

Chip::Chip(const QString& title, bool selected, Size size, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), size_(size) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Needs the text and selected_ to be set already, since sizeHint measures both. The size is
    // taken once, so changing the text later would not widen the chip.
    setFixedSize(sizeHint());
}

// Measures in the weight the chip is drawn in, as medium text runs wider than regular. The width
// is rounded up so no glyph is cut: a mode chip whose text is 40.2 wide gets 41 + 2 * 12 = 65.
QSize Chip::sizeHint() const {
    const ChipLook l = look(size_);
    const QFontMetricsF fm(Typeface::font(selected_ ? Face::medium : Face::regular, l.font));
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 2 * l.padding, l.height};
}

void Chip::paintEvent(QPaintEvent*) {
    const ChipLook l = look(size_);
    QPainter p(this);
    const QRectF r(rect());
    if (selected_) {
        drawBox(p, r, l.radius, tokenColor(Token::gray1000, this));
    } else {
        drawBox(p, r, l.radius, tokenColor(hovering_ ? Token::gray100 : Token::background100, this),
                std::make_pair(1.0, tokenColor(hovering_ ? Token::gray500 : Token::border, this)));
    }
    p.setFont(Typeface::font(selected_ ? Face::medium : Face::regular, l.font));
    p.setPen(tokenColor(selected_ ? Token::background100 : Token::gray1000, this));
    p.drawText(r, Qt::AlignCenter, text());
}

void Chip::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void Chip::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// ---- Segmented

namespace {

class Segment : public QAbstractButton {
  public:
    Segment(const QString& text, bool selected, QWidget* parent)
        : QAbstractButton(parent), selected_(selected) {
        setText(text);
        // Uses the medium face whether selected or not, so the fixed width still fits when the
        // selection moves and the row doesn't shift.
        const QFontMetricsF fm(Typeface::font(Face::medium, 11));
        setFixedSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 16, 22);
        setCursor(Qt::PointingHandCursor);
    }
    void setSelected(bool s) {
        selected_ = s;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (selected_) {
            drawBox(p, QRectF(rect()), 4, tokenColor(Token::surface, this),
                    std::make_pair(1.0, tokenColor(Token::border, this)));
        }
        p.setFont(Typeface::font(Face::medium, 11));
        p.setPen(tokenColor(selected_ ? Token::gray1000 : Token::gray900, this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    bool selected_;
};

class SegmentedFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawBox(p, QRectF(rect()), 6, tokenColor(Token::gray100, this));
    }
};

}  // namespace

// The inner frame paints the grey track, and its 2-point margins leave a rim around the segments.
// A selection outside the list simply leaves no segment marked.
Segmented::Segmented(const QStringList& options, int selection, QWidget* parent)
    : QWidget(parent), options_(options), selection_(selection) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new SegmentedFrame(this);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < options.size(); ++i) {
        auto* s = new Segment(options[i], i == selection, frame);
        s->setObjectName(options[i]);
        row->addWidget(s);
        QObject::connect(s, &QAbstractButton::clicked, this, [this, i] {
            // The new index and all the segments are updated before onSelect runs, so the callback
            // sees the finished state. Clicking the segment that is already selected calls
            // onSelect again.
            selection_ = i;
            for (int j = 0; j < options_.size(); ++j)
                static_cast<Segment*>(segment(j))->setSelected(j == i);
            if (onSelect) onSelect(i);
        });
    }
}

// Finds the button by its object name, which is the option's text, so the options must differ from
// one another. The search goes through the inner frame, as findChild is recursive by default. An
// index out of range gives null.
QAbstractButton* Segmented::segment(int index) const {
    if (index < 0 || index >= options_.size()) return nullptr;
    return findChild<QAbstractButton*>(options_[index]);
}

// ---- Slider

Slider::Slider(double value, ParamInfo::Range range, double step, QWidget* parent)
    : QWidget(parent), value_(value), range_(range), step_(step) {
    setFixedHeight(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("slider"));
}

// Maps a pointer position to a value. The thumb's centre travels from 7 to width - 7, so a width
// of 214 has 200 usable points, and x = 107 on a range of 0 to 100 gives 50. The epsilon and the
// minimum of 1 keep an empty range or a very narrow slider from dividing by zero.
double Slider::valueAt(double x, double width, ParamInfo::Range range, double step) {
    const double span = std::max(range.upper - range.lower, std::numeric_limits<double>::epsilon());
    const double usable = width - 14 <= 1 ? 1 : width - 14;
    const double t = std::clamp((x - 7) / usable, 0.0, 1.0);
    double raw = range.lower + t * span;
    // Snaps to multiples of the step counted from zero, not from the lower end. With a range of 1
    // to 10 and a step of 4, the right end gives 10 / 4 = 2.5, rounded to 3, so 12. That is why
    // the clamp to the range has to come after the snap.
    if (step > 0) raw = roundHalfAway(raw / step) * step;
    raw = std::max(raw, range.lower);
    return std::min(raw, range.upper);
}

double Slider::thumbCentre(double value, double width, ParamInfo::Range range) {
    const double span = std::max(range.upper - range.lower, std::numeric_limits<double>::epsilon());
    // std::clamp needs its lower bound not to exceed the upper one, so an inverted range is
    // reduced to its lower end here.
    const double c = std::clamp(value, range.lower, std::max(range.lower, range.upper));
    return 7 + (width - 14) * (c - range.lower) / span;
}

// Changes what is drawn without calling onChange, so NumberControl::refresh can push a value in
// without it coming back as a user's edit.
void Slider::setValue(double value) {
    value_ = value;
    update();
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) p.setOpacity(0.5);
    const double w = width();
    const double x = thumbCentre(value_, w, range_);
    drawBox(p, QRectF(0, 8, w, 4), 2, tokenColor(Token::gray200, this));
    drawBox(p, QRectF(0, 8, x, 4), 2, tokenColor(Token::gray1000, this));
    const double scale = dragging_ ? 1.15 : hovering_ ? 1.07 : 1.0;
    const double d = 14 * scale;
    const QRectF thumb(x - d / 2, 10 - d / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 31));
    p.drawEllipse(thumb.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(tokenColor(Token::background100, this));
    p.setPen(QPen(tokenColor(Token::gray1000, this), 1.5));
    // Inset by half of the 1.5 pen, so the outer edge of the outline falls on the thumb's full
    // diameter.
    p.drawEllipse(thumb.adjusted(0.75, 0.75, -0.75, -0.75));
}

// A press and every move with the left button held come through here, so a click on the track
// jumps the thumb there. value_ is stored before onChange, whose handler may set it again:
// NumberControl::set applies the parameter's own limits, which can differ from the slider's range.
void Slider::dragTo(double x) {
    dragging_ = true;
    const double v = valueAt(x, width(), range_, step_);
    value_ = v;
    update();
    if (onChange) onChange(v);
}

void Slider::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragTo(e->position().x());
}

void Slider::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) dragTo(e->position().x());
}

void Slider::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    update();
}

void Slider::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void Slider::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void Slider::keyPressEvent(QKeyEvent* e) {
    // Adjusting from the keyboard (and assistive technology) moves by one step, unsnapped.
    double delta = 0;
    if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Up) delta = step_;
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down) delta = -step_;
    // Other keys go to the base class so that they can still reach the parent. A step of zero ends
    // up here too, as there is nothing to move by.
    if (delta == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    value_ = std::clamp(value_ + delta, range_.lower, std::max(range_.lower, range_.upper));
    update();
    if (onChange) onChange(value_);
}

// ---- NumberControl

std::string NumberControl::format(double v) {
    // Whole numbers print without a decimal point. The 1e15 limit keeps the cast to long long in
    // range, and infinity and not-a-number fall through to the general form. Fractions are first
    // rounded to four decimal places, so 0.33333 becomes 0.3333.
    if (v == roundHalfAway(v) && std::fabs(v) < 1e15) {
        if (v == 0) return "0";
        return std::to_string(static_cast<long long>(v));
    }
    const double r = roundHalfAway(v * 10000) / 10000;
    return cformat::general(r, 6);
}

// Gives nothing when the text is no number, which callers use to move on to their next fallback.
// With dropCommas, "1,500" reads as 1500. The parameter's default is read with its commas left in.
std::optional<double> NumberControl::read(const std::string& text, bool dropCommas) {
    if (!dropCommas) return number::parseDouble(text);
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        if (c != ',') plain += c;
    }
    return number::parseDouble(plain);
}

// A parameter without a number kind gets the range 0 to 0. makeField has to run before line_ is
// used, and the closing refresh needs the field, slider, presets and caption in place.
NumberControl::NumberControl(const ToolParameter& param, ParamInfo info, ValueBinding value,
                             QWidget* parent)
    : QWidget(parent),
      param_(param),
      range_(param.numberKind() ? *param.numberKind() : ToolParameter::Number{0, 0, 1}),
      info_(std::move(info)),
      value_(std::move(value)) {
    setFixedWidth(272);
    setObjectName(QString::fromStdString(param.id));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* label =
        makeText(QString::fromStdString(info_.label), int(Face::medium), 11, Token::gray900, this);
    auto* headerBox = new QWidget(this);
    headerBox->setFixedHeight(28);
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(label);
    header->addStretch(1);
    column->addWidget(headerBox);
    if (info_.slider) {
        header->addWidget(makeField(72));
        slider_ = new Slider(current(), *info_.slider, range_.step, this);
        slider_->onChange = [this](double v) { set(v); };
        column->addWidget(slider_);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(makeField(std::nullopt), 1);
        auto* minus = new StepButton(QStringLiteral("minus"), this);
        auto* plus = new StepButton(QStringLiteral("plus"), this);
        QObject::connect(minus, &QAbstractButton::clicked, this, [this] { bump(-1); });
        QObject::connect(plus, &QAbstractButton::clicked, this, [this] { bump(1); });
        row->addWidget(minus);
        row->addWidget(plus);
        column->addLayout(row);
    }
    if (!info_.presets.empty()) {
        presets_ = new QWidget(this);
        new FlowLayout(4, presets_);
        column->addWidget(presets_);
    }
    caption_ = makeText(QString(), int(Face::regular), 11, Token::gray900, this, true);
    caption_->setObjectName(QStringLiteral("caption"));
    column->addWidget(caption_);
    line_->setText(QString::fromStdString(value_.get()));
    refresh();
}

NumberControl::~NumberControl() {
    // The field may lose its focus while going down; that is no edit to take over.
    if (line_) line_->removeEventFilter(this);
}

// Creates line_ and fieldBox_ as well as returning the box. The line edit has no frame of its own,
// so the box draws the border and must be repainted when the focus changes.
QWidget* NumberControl::makeField(std::optional<int> width) {
    class FieldBox : public QWidget {
      public:
        using QWidget::QWidget;
        QLineEdit* line = nullptr;

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            const bool focus = line && line->hasFocus();
            drawBox(p, QRectF(rect()), 6, tokenColor(Token::background200, this),
                    std::make_pair(focus ? 2.0 : 1.0,
                                   tokenColor(focus ? Token::blue : Token::border, this)));
        }
    };
    auto* box = new FieldBox(this);
    box->setFixedHeight(28);
    if (width) box->setFixedWidth(*width);
    box->setToolTip(QStringLiteral("\u2191 \u2193 to adjust, \u21E7 for bigger steps"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    line_ = new QLineEdit(box);
    box->line = line_;
    line_->setFrame(false);
    line_->setObjectName(QStringLiteral("numberField"));
    QFont f = Typeface::font(Face::medium, 13);
    line_->setFont(f);
    line_->setAlignment(info_.slider ? Qt::AlignRight | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = line_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, tokenColor(Token::gray1000, this));
    line_->setPalette(pal);
    line_->installEventFilter(this);
    row->addWidget(line_, 1);
    if (info_.unit) {
        row->addWidget(makeText(QString::fromStdString(*info_.unit), int(Face::regular), 11,
                                Token::gray900, box));
    }
    // textEdited fires for the user's edits but not for setText, so set and refresh can fill the
    // field without landing here. A draft outside the range is left unstored until commit: with a
    // maximum of 100, typing 500 changes nothing yet, and Return or leaving the field makes it
    // 100.
    QObject::connect(line_, &QLineEdit::textEdited, this, [this](const QString& draft) {
        // A readable, in-range draft goes to the value at once; the field keeps what was typed.
        auto d = read(draft.toStdString());
        if (d && *d >= range_.min && *d <= range_.max) {
            writing_ = true;
            value_.set(format(*d));
            writing_ = false;
            typing_ = true;
            refresh();
            typing_ = false;
        }
    });
    QObject::connect(line_, &QLineEdit::returnPressed, this, [this] { commit(); });
    fieldBox_ = box;
    return box;
}

// Gives a number even when the stored text is unreadable, so the slider, presets and caption have
// something to show.
double NumberControl::current() const {
    if (auto v = read(value_.get())) return *v;
    if (auto v = read(param_.defaultValue, false)) return *v;
    return 0;
}

void NumberControl::set(double v) {
    double x = v >= range_.min ? v : range_.min;  // not-a-number becomes the minimum
    x = x < range_.max ? x : range_.max;
    const std::string t = format(x);
    // A listener that answers the write by calling refresh returns at once while this is up. The
    // full refresh follows below, once the field's text matches the value.
    writing_ = true;
    value_.set(t);
    writing_ = false;
    // Written directly because refresh leaves a focused field alone, and here the clamped and
    // formatted text should replace what was typed.
    line_->setText(QString::fromStdString(t));
    refresh();
}

// Settles the field on the first readable source: what was typed, the stored value, the default,
// then 0. Typing "abc" over a stored 40 therefore brings 40 back. set does the clamping and
// rewrites the text.
void NumberControl::commit() {
    for (const auto& text : {line_->text().toStdString(), value_.get()}) {
        if (auto v = read(text)) {
            set(*v);
            return;
        }
    }
    if (auto v = read(param_.defaultValue, false)) {
        set(*v);
        return;
    }
    set(0);
}

// k is the direction and count of steps: 1 from the buttons, 10 with Shift. Without a slider, the
// step grows with the value, to a tenth of its leading power of ten. At 250 with a step of 1, m is
// 100, so one bump gives 260 and a Shift bump 350. Below 100, or when the parameter's step is
// already larger, the plain step is used.
void NumberControl::bump(double k) {
    double s = range_.step;
    if (!info_.slider) {
        std::optional<double> base = read(value_.get());
        if (!base) base = read(param_.defaultValue, false);
        if (base && std::fabs(*base) >= 100) {
            const double m = std::pow(10.0, std::floor(std::log10(std::fabs(*base))));
            if (s <= m / 10) s = m / 10;
        }
    }
    set(current() + k * s);
}

void NumberControl::refresh() {
    if (writing_) return;
    const QString value = QString::fromStdString(value_.get());
    // Text under the cursor is left alone; otherwise typing "1." could turn into "1" before the
    // next digit.
    if (!typing_ && !line_->hasFocus() && line_->text() != value) line_->setText(value);
    const double now = current();
    if (slider_) slider_->setValue(now);
    rebuildPresets();
    updateCaption();
    if (fieldBox_) fieldBox_->update();
}

void NumberControl::rebuildPresets() {
    if (!presets_) return;
    QLayout* flow = presets_->layout();
    // takeAt hands over the layout item but the layout never owned the widget, so both are
    // deleted; otherwise old chips would stay visible under presets_.
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const double now = current();
    // A preset is marked when the value is less than half a step away: with a step of 5, 48 marks
    // the preset 50 but 47.5 does not. The floor of 0.0001 keeps a tiny or zero step from
    // demanding exact equality.
    const double tolerance = std::max(range_.step / 2, 0.0001);
    for (const auto& preset : info_.presets) {
        auto* chip =
            new Chip(QString::fromStdString(preset.label),
                     std::fabs(now - preset.value) < tolerance, Chip::Size::preset, presets_);
        const double v = preset.value;
        QObject::connect(chip, &QAbstractButton::clicked, this, [this, v] { set(v); });
        flow->addWidget(chip);
    }
}

void NumberControl::updateCaption() {
    const auto caption = info_.caption(current());
    caption_->setVisible(caption.has_value());
    if (caption) caption_->setText(QString::fromStdString(*caption));
}

// Up and Down are consumed so the line edit doesn't see them. Focus events are passed on after the
// commit or repaint, because the line edit needs them for its cursor and selection.
bool NumberControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const double k = key->modifiers() & Qt::ShiftModifier ? 10 : 1;
            if (key->key() == Qt::Key_Up) {
                bump(k);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                bump(-k);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            commit();
            if (fieldBox_) fieldBox_->update();
        } else if (event->type() == QEvent::FocusIn) {
            if (fieldBox_) fieldBox_->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- colours

QString hexOf(const QColor& color) {
    const QColor srgb = color.convertTo(QColor::Rgb);
    if (!srgb.isValid()) return QStringLiteral("#000000");
    auto part = [](float f) {
        return static_cast<int>(std::clamp(std::round(f * 255.0), 0.0, 255.0));
    };
    return QStringLiteral("#%1%2%3")
        .arg(part(srgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(part(srgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(part(srgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

ColorWell::ColorWell(QColor color, QWidget* parent) : QAbstractButton(parent), color_(color) {
    setFixedSize(36, 32);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("colorWell"));
    // The well doesn't take the picked colour itself. It reports it through onPick, and the owner
    // stores it and calls setColor. A cancelled dialog returns an invalid colour and changes
    // nothing.
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(color_, this);
        if (picked.isValid() && onPick) onPick(picked);
    });
}

void ColorWell::setColor(QColor color) {
    color_ = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawBox(p, QRectF(rect()), 6, tokenColor(Token::background100, this),
            std::make_pair(1.0, tokenColor(Token::border, this)));
    drawBox(p, QRectF(rect()).adjusted(5, 5, -5, -5), 3, color_,
            std::make_pair(1.0, tokenColor(Token::border, this)));
}

// ---- ParamControl

namespace {

// The colour the tool will draw with for `text`: read by the tool library's own parser (every
// notation the tool reads: "#F00", "rgb(…)", a name), else the parameter's default, as the tool
// falls back to it.
QColor toolColour(const QString& text, const QString& fallback) {
    std::optional<RGB> c = RGB::parse(text.toStdString());
    if (!c) c = RGB::parse(fallback.toStdString());
    if (!c) return QColor(Qt::black);
    const auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c->r), unit(c->g), unit(c->b), unit(c->a));
}

}  // namespace

// There is no colour kind, so a text parameter counts as a colour when its default is a six-digit
// hex value. A default such as "#F00" or a colour name gets a plain text field.
bool ParamControl::isColor(const ToolParameter& param) {
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return std::holds_alternative<ToolParameter::Text>(param.kind) &&
           hex.match(QString::fromStdString(param.defaultValue)).hasMatch();
}

// Numbers and toggles return early because they carry their own label; the other kinds get the
// title above them. Secret, colour and plain text share the field wiring at the end.
ParamControl::ParamControl(const ToolParameter& param, const Tool* tool, const std::string& mode,
                           ValueBinding value, QWidget* parent)
    : QWidget(parent), param_(param), value_(std::move(value)) {
    setObjectName(QString::fromStdString(param.id));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString title = QString::fromStdString(param.title);
    if (param.numberKind()) {
        number_ = new NumberControl(
            param, tool ? ParamGuide::info(param, *tool, mode) : ParamGuide::info(param, mode),
            value_, this);
        column->addWidget(number_);
        return;
    }
    if (std::holds_alternative<ToolParameter::Toggle>(param.kind)) {
        auto* row = new ToggleRow(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* sw = new design::Toggle(isOn(value_.get()), row);
        sw->onToggled = [this](bool on) { value_.set(on ? "1" : "0"); };
        auto* label = makeText(title, int(Face::regular), 13, Token::gray1000, row);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(sw);
        layout->addWidget(label);
        QObject::connect(row, &QAbstractButton::clicked, this, [this, sw] {
            // Worked out from the stored value instead of the switch, so a click flips what the
            // tool will really use even if the switch was out of date.
            const bool on = !isOn(value_.get());
            value_.set(on ? "1" : "0");
            sw->setChecked(on);
        });
        toggle_ = sw;
        column->addWidget(row);
        return;
    }
    column->addWidget(new design::Label(title, this));
    const QString current = QString::fromStdString(value_.get());
    if (const auto* choice = std::get_if<ToolParameter::Choice>(&param.kind)) {
        std::vector<design::Picker::Option> options;
        for (const auto& o : choice->options())
            options.push_back({QString::fromStdString(o.id), QString::fromStdString(o.title)});
        auto* picker = new design::Picker(options, current, this);
        picker->setMinimumWidth(140);
        picker->setMaximumWidth(260);
        picker->onSelectionChanged = [this](const QString& id) { value_.set(id.toStdString()); };
        column->addWidget(picker);
        return;
    }
    if (std::holds_alternative<ToolParameter::Secret>(param.kind)) {
        field_ = new design::Field(QString(), true, 200, this);
    } else if (isColor(param)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const QString def = QString::fromStdString(param.defaultValue);
        well_ = new ColorWell(toolColour(current, def), this);
        well_->onPick = [this](const QColor& c) {
            value_.set(hexOf(c).toStdString());
            refresh();
        };
        field_ = new design::Field(def, false, 120, this);
        row->addWidget(well_);
        row->addWidget(field_);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        const auto* text = std::get_if<ToolParameter::Text>(&param.kind);
        const std::string placeholder =
            text && !text->placeholder.empty() ? text->placeholder : param.defaultValue;
        field_ = new design::Field(QString::fromStdString(placeholder), false, 220, this);
    }
    // Filled before onTextChanged is attached, so showing the stored value doesn't count as an
    // edit.
    field_->setText(current);
    field_->onTextChanged = [this](const QString& t) {
        // Text equal to the stored value is not written again, which stops refresh and this
        // handler from setting each other off.
        if (t.toStdString() == value_.get()) return;
        value_.set(t.toStdString());
        if (well_) {
            const QString def = QString::fromStdString(param_.defaultValue);
            well_->setColor(toolColour(t, def));
        }
    };
    // A colour's field already sits in the row beside its well.
    if (!well_) column->addWidget(field_);
}

void ParamControl::refresh() {
    const QString current = QString::fromStdString(value_.get());
    if (number_) number_->refresh();
    // A focused field keeps its text, so an outside update can't replace a half-typed entry. The
    // well below still follows the stored value.
    if (field_ && !field_->focused() && field_->text() != current) field_->setText(current);
    if (well_) {
        const QString def = QString::fromStdString(param_.defaultValue);
        well_->setColor(toolColour(current, def));
    }
    if (toggle_) static_cast<design::Toggle*>(toggle_)->setChecked(isOn(value_.get()));
}

}  // namespace quorvant::app
