/*
 * Shows a RecorderModel as widgets and turns clicks and Ctrl+Return into calls on it; the
 * recording state itself stays in the model. Each model change reaches RecorderView::refresh
 * through onChange, and refresh rereads the model and updates the rows, so no handler has to patch
 * single widgets. While a start time is set, refresh and tick call each other through the
 * scheduler to move the clock on. RecorderWindow owns the model and the frame, builds the frame on
 * the first show and reuses it after a close. The model must outlive the view, which holds a
 * reference to it and unhooks onChange when destroyed.
 */
#include "app/recorder/RecorderWindow.hpp"
#include "app/Present.hpp"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/permissions/Parts.hpp"
#include "app/recorder/CameraSession.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;
using design::Typeface;

namespace {

// Width of the content in pixels; the view adds a margin on both sides, so it is 560 + 2 * 24 =
// 608 wide.
constexpr int kColumn = 560;
constexpr int kMargin = 24;

// One of the five mode buttons: dark and medium-weight for the current mode, outlined otherwise.
class ModeButton : public QAbstractButton {
  public:
    ModeButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Keeps a click on a mode from taking the keyboard focus from the control that has it.
        setFocusPolicy(Qt::NoFocus);
    }
    // Refresh calls this on every button each time it runs, so an unchanged state returns before
    // asking for a new layout and paint.
    void setCurrent(bool current) {
        if (current_ == current) return;
        current_ = current;
        updateGeometry();
        update();
    }
    // Measures with the medium face even when the button paints the regular one, so the row
    // doesn't shift when the current mode moves. The 24 extra pixels are 12 on each side of the
    // text.
    QSize sizeHint() const override {
        const QFontMetrics m(Typeface::font(Face::medium, 13));
        return {m.horizontalAdvance(text()) + 24, 28};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.5);
        // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, so the
        // line stays sharp and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        p.fillPath(shape,
                   Palette::resolve(current_ ? Token::gray1000 : Token::background100, this));
        if (!current_) p.strokePath(shape, QPen(Palette::resolve(Token::border, this), 1));
        p.setFont(Typeface::font(current_ ? Face::medium : Face::regular, 13));
        p.setPen(Palette::resolve(current_ ? Token::background100 : Token::gray1000, this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    bool current_ = false;
};

// The camera's picture in a rounded frame with a hairline border.
class PreviewFrame : public QWidget {
  public:
    explicit PreviewFrame(QWidget* parent) : QWidget(parent) {
        setFixedSize(kColumn, 260);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
    }
    // Rounds the preview's corners with a mask, since a child widget would otherwise paint square
    // corners over the frame's border. The shape is worked out in the frame's coordinates, then
    // moved by -1, -1 into those of the preview, which the one-pixel layout margin places at 1, 1.
    // The mask is computed once, which holds because the frame's size is fixed.
    void setPreview(QWidget* preview) {
        layout()->addWidget(preview);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        preview->setMask(QRegion(shape.toFillPolygon().toPolygon()).translated(-1, -1));
    }

  protected:
    // The gray fill is what shows wherever no preview covers the frame.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, Palette::resolve(Token::gray100, this));
        p.strokePath(shape, QPen(Palette::resolve(Token::border, this), 1));
    }
};

// The window's frame: closing hides it (the window is kept) and tells the model; Ctrl+Return,
// unused by every control inside, records or stops.
class RecorderFrame : public QWidget {
  public:
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button are asked for, with no minimize or maximize. The frame has no parent, so its owner
    // must free it.
    RecorderFrame(std::function<void()> onClose, std::function<void()> onRecordKey)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
          onClose_(std::move(onClose)),
          onRecordKey_(std::move(onRecordKey)) {
        setWindowTitle(QStringLiteral("Recorder"));
    }

  protected:
    // The callback runs first, while the window is still visible and this handler is on the stack.
    // An owner that wants to free the window must therefore put that off until the close has
    // finished.
    void closeEvent(QCloseEvent* event) override {
        if (onClose_) onClose_();
        QWidget::closeEvent(event);
    }
    // Key presses arrive here when the focused child leaves them unhandled. Return and the
    // keypad's Enter both count, and further modifiers beside Ctrl don't matter. The early return
    // leaves the event accepted; other keys go to the base class.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & Qt::ControlModifier)) {
            if (onRecordKey_) onRecordKey_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    std::function<void()> onClose_;
    std::function<void()> onRecordKey_;
};

// Puts a toggle and its label in one row. The toggle is created without a parent and is owned by
// the group from here on, so the view's pointer to it is only borrowed.
QWidget* switchGroup(QWidget* parent, design::Toggle* toggle, const QString& text) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    toggle->setParent(group);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    row->addWidget(textLabel(group, text, Face::regular, 13, Token::gray1000), 0, Qt::AlignVCenter);
    return group;
}

}  // namespace

RecordButton::RecordButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Record"));
    setCursor(Qt::PointingHandCursor);
}

// The text is set along with the flag because paintEvent draws text() beside the dot.
void RecordButton::setRecording(bool recording) {
    if (recording_ == recording) return;
    recording_ = recording;
    setText(recording ? QStringLiteral("Stop") : QStringLiteral("Record"));
    updateGeometry();
    update();
}

// Sized for "Record" whatever the current word is, so the controls to the right stay put when it
// changes to "Stop". The 20 extra pixels hold the 12-pixel dot and the 8-pixel gap.
QSize RecordButton::sizeHint() const {
    const QSize text = design::ButtonStyle::sizeFor(QStringLiteral("Record"));
    return {text.width() + 20, text.height()};
}

void RecordButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto appearance = Palette::appearanceOf(this);
    // The style's frame and fill, with the label drawn here beside the dot.
    design::ButtonStyle::paint(p, QRectF(rect()), design::ButtonStyle::Kind::secondary, QString(),
                               isDown(), underMouse(), isEnabled(), appearance);
    if (!isEnabled()) p.setOpacity(0.5);
    const QFont font = Typeface::font(Face::medium, 13);
    const QFontMetricsF m(font);
    // Dot, gap and label are centred as one block: with a 40-pixel label the block is 60 wide, so
    // in a 100-pixel button it starts at 20. If the button is narrower than the block, it starts
    // at 0 and the dot stays visible.
    const qreal width = 12 + 8 + m.horizontalAdvance(text());
    const qreal left = (width < rect().width()) ? (rect().width() - width) / 2 : 0;
    const QRectF dot(left, rect().height() / 2.0 - 6, 12, 12);
    QPainterPath shape;
    // A radius of 6 on a 12-pixel square gives a full circle; 2 leaves a square with softened
    // corners.
    const qreal radius = recording_ ? 2 : 6;
    shape.addRoundedRect(dot, radius, radius);
    p.fillPath(shape, Palette::resolve(Token::red, this));
    p.setFont(font);
    p.setPen(design::ButtonStyle::foreground(design::ButtonStyle::Kind::secondary, appearance));
    p.drawText(QRectF(left + 20, 0, rect().width() - left - 20, rect().height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Builds all the rows once, whatever the mode; later mode changes only show and hide them. The
// model has a single onChange slot, so only one view at a time can follow it.
RecorderView::RecorderView(RecorderModel& model, Scheduler scheduler,
                           std::function<void(const std::vector<Path>&)> reveal, QWidget* parent)
    : QWidget(parent),
      model_(model),
      scheduler_(orTimer(std::move(scheduler))),
      reveal_(std::move(reveal)) {
    setFixedWidth(kColumn + 2 * kMargin);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(16);

    picker_ = new QWidget(this);
    auto* modes = new QHBoxLayout(picker_);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(8);
    for (std::size_t i = 0; i < kRecordModes.size(); ++i) {
        const RecordMode mode = kRecordModes[i];
        auto* button = new ModeButton(title(mode), picker_);
        // The lambda captures its own copy of the mode, so each button keeps the one it was made
        // for after the loop has moved on.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (!model_.busy()) model_.setMode(mode);
        });
        modes->addWidget(button);
        // Buttons are stored in the order of kRecordModes, and refresh and modeButton rely on the
        // shared index. The array has five slots, so a sixth mode needs a larger array as well.
        modeButtons_[i] = button;
    }
    modes->addStretch(1);
    column->addWidget(picker_);

    screenArea_ = new QWidget(this);
    {
        auto* area = new QVBoxLayout(screenArea_);
        area->setContentsMargins(0, 0, 0, 0);
        area->setSpacing(8);
        auto* switches = new QHBoxLayout();
        switches->setSpacing(16);
        mic_ = new design::Toggle(model_.withMic());
        mic_->onToggled = [this](bool on) { model_.setWithMic(on); };
        systemAudio_ = new design::Toggle(model_.withSystemAudio());
        systemAudio_->onToggled = [this](bool on) { model_.setWithSystemAudio(on); };
        switches->addWidget(switchGroup(screenArea_, mic_, QStringLiteral("Microphone")));
        switches->addWidget(switchGroup(screenArea_, systemAudio_, QStringLiteral("System audio")));
        switches->addStretch(1);
        area->addLayout(switches);
        // Our own windows can't be left out of an X11 grab, so the note doesn't promise it.
        area->addWidget(textLabel(screenArea_,
                                  QStringLiteral("Records the display under the pointer."),
                                  Face::regular, 11, Token::gray900));
    }
    column->addWidget(screenArea_);

    // Kept as a plain QWidget pointer because PreviewFrame is local to this source file; refresh
    // casts it back before handing over the preview.
    webcamArea_ = new PreviewFrame(this);
    column->addWidget(webcamArea_);

    speechArea_ = new QWidget(this);
    {
        auto* area = new QVBoxLayout(speechArea_);
        area->setContentsMargins(0, 0, 0, 0);
        area->setSpacing(16);
        transcript_ = new design::TextEditor(QString(), false, speechArea_);
        transcript_->setFixedSize(kColumn, 160);
        area->addWidget(transcript_);
        notesTitle_ =
            textLabel(speechArea_, QStringLiteral("Notes"), Face::medium, 13, Token::gray1000);
        area->addWidget(notesTitle_);
        notes_ = new design::TextEditor(QString(), false, speechArea_);
        notes_->setFixedSize(kColumn, 160);
        area->addWidget(notes_);
    }
    column->addWidget(speechArea_);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(12);
    record_ = new RecordButton(this);
    QObject::connect(record_, &QAbstractButton::clicked, this, [this] { toggleRecording(); });
    controls->addWidget(record_, 0, Qt::AlignVCenter);
    elapsed_ = textLabel(this, QString(), Face::medium, 13, Token::gray1000);
    // Qt 6.4 can't ask the font for tabular digits: a width for the widest time keeps the row
    // from shifting every second instead.
    elapsed_->setMinimumWidth(elapsed_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) +
                              2);
    controls->addWidget(elapsed_, 0, Qt::AlignVCenter);
    meter_ = new design::Progress(0.0, this);
    meter_->setFixedWidth(120);
    controls->addWidget(meter_, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    copy_ = new design::Button(QStringLiteral("Copy text"), design::ButtonStyle::Kind::ghost, this);
    // Reads the model at the moment of the click, so the clipboard gets its current transcript and
    // notes.
    QObject::connect(copy_, &QAbstractButton::clicked, this, [this] {
        if (QClipboard* board = QGuiApplication::clipboard())
            board->setText(RecorderModel::copyText(model_.transcript(), model_.notes()));
    });
    controls->addWidget(copy_, 0, Qt::AlignVCenter);
    show_ = new design::Button(QStringLiteral("Show file"), design::ButtonStyle::Kind::ghost, this);
    QObject::connect(show_, &QAbstractButton::clicked, this, [this] {
        // The result is checked again on the click, because dereferencing an empty optional would
        // be undefined.
        if (reveal_ && model_.result()) reveal_({*model_.result()});
    });
    controls->addWidget(show_, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    error_ = textLabel(this, QString(), Face::regular, 11, Token::red, true);
    error_->setFixedWidth(kColumn);
    column->addWidget(error_);

    // Hooked up last, since refresh touches every widget made above. The call that follows sets
    // the first visibility of the rows and the window's size.
    model_.onChange = [this] { refresh(); };
    refresh();
}

RecorderView::~RecorderView() {
    *alive_ = false;
    // The callback captures this view, so a later model change would call into a destroyed object
    // if it stayed set.
    model_.onChange = nullptr;
}

// Gives null for a mode that isn't in kRecordModes.
QAbstractButton* RecorderView::modeButton(RecordMode mode) const {
    for (std::size_t i = 0; i < kRecordModes.size(); ++i)
        if (kRecordModes[i] == mode) return modeButtons_[i];
    return nullptr;
}

// Ctrl+Return comes here even while the button is disabled; a start during a pending start or stop
// is then ignored by the model.
void RecorderView::toggleRecording() {
    if (model_.recording())
        model_.stop();
    else
        model_.start();
}

// Arms one timer for the next change of the elapsed time. Refresh also runs for other model
// changes, such as the level, and ticking_ keeps those from starting extra timers side by side.
// The chain ends when a refresh finds no start time.
void RecorderView::tick() {
    if (ticking_ || !model_.started()) return;
    ticking_ = true;
    // The scheduled call may outlive the view. A weak pointer doesn't keep alive_ going, so it
    // expires with the view and the callback returns before touching any member.
    std::weak_ptr<bool> alive = alive_;
    const double started = *model_.started();
    // Each tick falls on a whole second after the start.
    const double elapsed = model_.now() - started;
    // Waits for the rest of the current second: 2.3 seconds after the start, (3 - 2.3) * 1000
    // gives 700 ms. Working it out anew each time keeps timer delays from adding up. The minimum
    // of 1 covers a remainder that rounds to 0, as at 2.9999 seconds.
    const int wait =
        std::max(1, static_cast<int>(std::lround((std::floor(elapsed) + 1 - elapsed) * 1000)));
    scheduler_(wait, [this, alive] {
        if (alive.expired()) return;
        // Cleared before refresh, which calls tick again; otherwise the guard would end the chain
        // after one tick.
        ticking_ = false;
        refresh();
    });
}

// Safe to repeat at any rate: it derives the rows from the model alone, and the costlier steps are
// skipped when nothing differs. It runs for model changes, for each tick and when the window is
// shown.
void RecorderView::refresh() {
    const RecordMode mode = model_.mode();
    const bool recording = model_.recording();
    for (std::size_t i = 0; i < kRecordModes.size(); ++i)
        static_cast<ModeButton*>(modeButtons_[i])->setCurrent(kRecordModes[i] == mode);
    picker_->setEnabled(!model_.busy());
    mic_->setChecked(model_.withMic());
    systemAudio_->setChecked(model_.withSystemAudio());
    screenArea_->setVisible(mode == RecordMode::screen);
    webcamArea_->setVisible(mode == RecordMode::webcam);
    // The preview is made the first time webcam mode is shown and then kept, so this view doesn't
    // ask the model for its camera in the other modes.
    if (mode == RecordMode::webcam && !preview_) {
        preview_ = model_.camera().createPreview(webcamArea_);
        static_cast<PreviewFrame*>(webcamArea_)->setPreview(preview_);
    }
    const bool speech = mode == RecordMode::dictation || mode == RecordMode::meeting;
    speechArea_->setVisible(speech);
    if (speech) {
        const QString placeholder = mode == RecordMode::meeting
                                        ? RecorderModel::kMeetingPlaceholder
                                        : QStringLiteral("Start talking\u2026");
        QPlainTextEdit* editor = transcript_->editor();
        if (editor->placeholderText() != placeholder) {
            editor->setPlaceholderText(placeholder);
            // The editor repaints when its placeholder comes or goes, not when its words change.
            editor->viewport()->update();
        }
        // Replaced only when the words differ, so the frequent refreshes during a recording leave
        // an unchanged transcript alone.
        if (transcript_->text() != model_.transcript()) transcript_->setText(model_.transcript());
        // The notes rows belong to meetings only. They appear as soon as summarizing starts, with
        // the title saying so while the text may still be empty, and stay once there are notes.
        const bool notes =
            mode == RecordMode::meeting && (model_.summarizing() || !model_.notes().isEmpty());
        notesTitle_->setVisible(notes);
        notes_->setVisible(notes);
        notesTitle_->setText(model_.summarizing() ? QStringLiteral("Writing notes\u2026")
                                                  : QStringLiteral("Notes"));
        if (notes && notes_->text() != model_.notes()) notes_->setText(model_.notes());
    }
    record_->setRecording(recording);
    // Stays enabled during a recording, when it is the Stop button, and is disabled only while a
    // start or a stop is under way.
    record_->setEnabled(!model_.starting() && !model_.stopping());
    elapsed_->setVisible(model_.started().has_value());
    if (model_.started()) {
        // Rounded down so that a second counts once it is complete: 65.9 seconds after the start
        // is 65, shown as 1:05.
        const auto seconds = static_cast<long long>(std::floor(model_.now() - *model_.started()));
        elapsed_->setText(RecorderModel::elapsedText(seconds));
        tick();
    }
    // The level matters only where sound alone is recorded: voice, dictation and meeting. Screen
    // and webcam recordings show no meter.
    meter_->setVisible(recording && (mode == RecordMode::voice || speech));
    meter_->setValue(static_cast<double>(model_.level()));
    copy_->setVisible(!model_.transcript().isEmpty() && !recording);
    show_->setVisible(model_.result().has_value());
    error_->setVisible(model_.error().has_value());
    error_->setText(model_.error().value_or(QString()));
    fitWindow();
}

void RecorderView::fitWindow() {
    QWidget* top = window();
    // A view without a parent is its own window and is left at the size it has; only an enclosing
    // window is fitted.
    if (!top || top == this) return;
    // A row shown or hidden reaches the window's size through layout requests posted one level
    // at a time, so the window would keep the last mode's height for a while: the layouts are
    // brought up to date here, innermost first, and the window takes what is shown at once.
    for (QWidget* w : {speechArea_, screenArea_, static_cast<QWidget*>(this), top}) {
        if (QLayout* l = w->layout()) {
            l->invalidate();
            l->activate();
        }
    }
    top->adjustSize();
}

void RecorderView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::resolve(Token::background100, this));
}

// The scheduler is copied out of the sinks before they are moved into the model. This depends on
// scheduler_ being declared before model_, as members are initialized in declaration order.
// Without a reveal function, revealInFiles is used.
RecorderWindow::RecorderWindow(RecorderSinks sinks,
                               std::function<void(const std::vector<Path>&)> reveal)
    : scheduler_(orTimer(sinks.scheduler)),
      model_(std::make_unique<RecorderModel>(std::move(sinks))),
      reveal_(reveal ? std::move(reveal) : revealInFiles) {}

// The window goes first, and the view with it as its child, because the view's destructor still
// writes to the model.
RecorderWindow::~RecorderWindow() {
    if (model_) model_->onChange = nullptr;
    window_.reset();
}

// The mode is set before the window is built or refreshed, so the first layout already fits it. An
// empty or unknown name, or a busy model, leaves the mode as it is.
void RecorderWindow::show(const QString& mode) {
    if (const auto parsed = parseRecordMode(mode.toStdString()); parsed && !model_->busy())
        model_->setMode(*parsed);
    if (!window_) {
        // Both callbacks capture this object, which owns the frame and so outlives it. The second
        // reads view_ only when the key is pressed, by which time it has been set below.
        window_ = std::make_unique<RecorderFrame>(
            [this] {
                model_->windowClosed();
                if (onClosed) onClosed();
            },
            [this] { view_->toggleRecording(); });
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window's size to the layout's size hint, so the person can't resize it and it
        // follows the rows that are shown.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        view_ = new RecorderView(*model_, scheduler_, reveal_, window_.get());
        layout->addWidget(view_);
    }
    view_->refresh();
    // Must come before the move, which needs the final size to find the centre.
    window_->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - window_->rect().center());
    bringToFront(*window_);
    // Asked for on every show, because closing the window stops the camera while the mode stays
    // webcam.
    if (model_->mode() == RecordMode::webcam) model_->startPreview();
}

}  // namespace quorvant::app
