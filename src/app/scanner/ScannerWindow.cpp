/*
 * Draws the scanner window and keeps it in step with the model, which holds all the state. The
 * view shows one of two parts: a searching row while the model has no scanners, or a form of
 * settings once it has one. Choices and clicks go from the controls into the model, and the
 * model's onChange comes back to refresh(), which sets every control again from the model's
 * values. The owner of the window makes the model first, starts it at each show, builds the frame
 * and view once, and stops the model when the frame closes.
 */
#include "app/scanner/ScannerWindow.hpp"
#include "app/Present.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Palette.hpp"
#include "app/design/Typeface.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/permissions/Parts.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

// In pixels. refresh() works out the room for the searching text from it as well, so the two stay
// in step.
constexpr int kWidth = 420;

// The platform's small indeterminate progress indicator.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        // The timer runs as long as the widget lives, hidden or not; the tick itself decides
        // whether there is anything to do.
        startTimer(50);
    }

  protected:
    void timerEvent(QTimerEvent*) override {
        if (!isVisible()) return;
        // 30 degrees every 50 ms is twelve steps, or about 600 ms, for a full turn.
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 2 wide reaches 1 pixel beyond the line it follows, so the circle is drawn inside
        // the widget's edge or it would be cut off.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(design::Palette::resolve(Token::gray300, this), 2));
        p.drawEllipse(r);
        p.setPen(
            QPen(design::Palette::resolve(Token::gray900, this), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise, hence the factor 16. The
        // minus sign makes a growing angle turn clockwise; the arc spans 100 degrees.
        p.drawArc(r, -angle_ * 16, 100 * 16);
    }

  private:
    int angle_ = 90;
};

// The window's frame: closing hides it and tells the model.
class ScannerFrame : public QWidget {
  public:
    explicit ScannerFrame(std::function<void()> onClose)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint),
          onClose_(std::move(onClose)) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        // Runs before the base class has handled the event, so the window is still visible during
        // the callback and must not be deleted from inside it.
        if (onClose_) onClose_();
        QWidget::closeEvent(event);
    }

  private:
    std::function<void()> onClose_;
};

// Each pair is the id the model works with, then the title the person reads; the order given is
// the order offered.
std::vector<design::Picker::Option> options(
    std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<design::Picker::Option> out;
    for (const auto& [id, title] : list)
        out.push_back({QString::fromUtf8(id), QString::fromUtf8(title)});
    return out;
}

}  // namespace

// The view keeps only a reference to the model, so the model has to outlive it.
ScannerView::ScannerView(ScannerModel& model, std::function<void(const std::vector<Path>&)> reveal,
                         QWidget* parent)
    : QWidget(parent), model_(model), reveal_(std::move(reveal)) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(textLabel(this, QStringLiteral("Scan"), Face::semiBold, 20, Token::gray1000));

    searching_ = new QWidget(this);
    searching_->setMinimumHeight(120);
    auto* searchRow = new QHBoxLayout(searching_);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(8);
    searchRow->addStretch(1);
    spinner_ = new Spinner(searching_);
    searchRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    searchingText_ = textLabel(searching_, model_.status(), Face::regular, 13, Token::gray900);
    // The no-scanner sentence is wider than the window: it takes a second line.
    searchingText_->setWordWrap(true);
    searchRow->addWidget(searchingText_, 0, Qt::AlignVCenter);
    searchRow->addStretch(1);
    column->addWidget(searching_);

    form_ = new QWidget(this);
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    // Left without a picker here: the choices depend on the scanners found, and
    // rebuildScannerPicker() puts one in.
    scannerRow_ = addRow(form, QStringLiteral("Scanner"), nullptr);
    const auto pick = [this](const QString& label, std::vector<design::Picker::Option> opts,
                             const std::string& value,
                             std::function<void(const std::string&)> set) {
        auto* picker = new design::Picker(std::move(opts), QString::fromStdString(value), form_);
        picker->onSelectionChanged = [set](const QString& id) { set(id.toStdString()); };
        // The label is the key by which refresh() and picker() find the picker again.
        pickers_.push_back({label, picker});
        return picker;
    };
    sourceRow_ =
        addRow(form, QStringLiteral("Source"),
               pick(QStringLiteral("Source"),
                    options({{"flatbed", "Flatbed"}, {"feeder", "Document feeder"}}),
                    model_.source(), [this](const std::string& id) { model_.setSource(id); }));
    addRow(form, QStringLiteral("Resolution"),
           pick(QStringLiteral("Resolution"),
                options({{"150", "150 dpi"}, {"300", "300 dpi"}, {"600", "600 dpi"}}),
                model_.resolution(), [this](const std::string& id) { model_.setResolution(id); }));
    addRow(form, QStringLiteral("Color"),
           pick(QStringLiteral("Color"),
                options({{"color", "Color"}, {"gray", "Grayscale"}, {"bw", "Black and white"}}),
                model_.color(), [this](const std::string& id) { model_.setColor(id); }));
    addRow(form, QStringLiteral("Save as"),
           pick(QStringLiteral("Save as"), options({{"pdf", "PDF"}, {"png", "PNG images"}}),
                model_.format(), [this](const std::string& id) { model_.setFormat(id); }));

    progress_ = new design::Progress(std::nullopt, form_);
    form->addWidget(progress_);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    status_ = textLabel(form_, model_.status(), Face::regular, 11, Token::gray900, true);
    // Room for two lines of text, so a long status can't stretch the form further.
    status_->setMaximumHeight(2 * status_->fontMetrics().lineSpacing() + 2);
    bottom->addWidget(status_, 1, Qt::AlignVCenter);
    showButton_ =
        new design::Button(QStringLiteral("Show"), design::ButtonStyle::Kind::ghost, form_);
    QObject::connect(showButton_, &QAbstractButton::clicked, this, [this] {
        if (reveal_ && !model_.lastOutput().empty()) reveal_(model_.lastOutput());
    });
    bottom->addWidget(showButton_, 0, Qt::AlignVCenter);
    scanButton_ =
        new design::Button(QStringLiteral("Scan"), design::ButtonStyle::Kind::primary, form_);
    QObject::connect(scanButton_, &QAbstractButton::clicked, this, [this] { model_.scan(); });
    bottom->addWidget(scanButton_, 0, Qt::AlignVCenter);
    form->addLayout(bottom);
    column->addWidget(form_);

    // onChange is a single slot that captures this view; ScannerWindow's destructor empties it.
    model_.onChange = [this] { refresh(); };
    // The model may already have scanners, settings or output by now, so the first state is drawn
    // without waiting for a change.
    refresh();
}

QWidget* ScannerView::addRow(QVBoxLayout* column, const QString& label, design::Picker* picker) {
    auto* row = new QWidget(form_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* name = textLabel(row, label, Face::regular, 13, Token::gray900);
    name->setFixedWidth(90);
    line->addWidget(name, 0, Qt::AlignVCenter);
    // The picker was made as a child of the form and moves into the row, so hiding the row hides
    // it too.
    if (picker) {
        picker->setParent(row);
        line->addWidget(picker, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    column->addWidget(row);
    return row;
}

design::Picker* ScannerView::picker(const QString& label) const {
    if (label == QStringLiteral("Scanner")) return scannerPicker_;
    for (const auto& [name, picker] : pickers_)
        if (name == label) return picker;
    return nullptr;
}

// The model's status is written to both labels; this reads the one in the part now shown.
QString ScannerView::statusText() const {
    return model_.scanners().empty() ? searchingText_->text() : status_->text();
}

// Called at every refresh, but replaces the picker only when the ids or titles differ from those
// it was built with. The first call makes one even for an empty list.
void ScannerView::rebuildScannerPicker() {
    std::vector<design::Picker::Option> opts;
    for (const auto& s : model_.scanners()) {
        QString title = s.name.empty() ? QStringLiteral("Scanner") : QString::fromStdString(s.name);
        // Two scanners of one make would read the same: the device tells them apart.
        for (const auto& other : model_.scanners())
            if (&other != &s && other.name == s.name)
                title += QStringLiteral(" (") + QString::fromStdString(s.id) + QStringLiteral(")");
        opts.push_back({QString::fromStdString(s.id), title});
    }
    const QString selection = QString::fromStdString(model_.selected().value_or(""));
    // Keeping the picker matters when the refresh follows from a choice made in it: deleting it
    // then would destroy it while its own callback runs.
    if (scannerPicker_ && opts.size() == scannerOptions_.size() &&
        std::equal(
            opts.begin(), opts.end(), scannerOptions_.begin(),
            [](const auto& a, const auto& b) { return a.id == b.id && a.title == b.title; })) {
        if (scannerPicker_->selection() != selection) scannerPicker_->setSelection(selection);
        return;
    }
    // Copied before the options are moved into the picker below, for the comparison at the next
    // refresh.
    scannerOptions_ = opts;
    // Deleting a widget also takes it out of its layout, so the row is back to label and stretch.
    delete scannerPicker_;
    scannerPicker_ = new design::Picker(std::move(opts), selection, scannerRow_);
    scannerPicker_->onSelectionChanged = [this](const QString& id) {
        model_.setSelected(id.toStdString());
    };
    auto* line = static_cast<QHBoxLayout*>(scannerRow_->layout());
    // Index 1 lies between the label at 0 and the stretch, which keeps the picker to the left.
    line->insertWidget(1, scannerPicker_, 0, Qt::AlignVCenter);
}

void ScannerView::refresh() {
    const bool none = model_.scanners().empty();
    searching_->setVisible(none);
    form_->setVisible(!none);
    // It turns only while the first look is under way: once the window says none was found, a
    // turning wheel would promise one still to come.
    spinner_->setVisible(model_.status() == ScannerModel::kLooking);
    searchingText_->setText(model_.status());
    // As wide as its text, up to the room beside the spinner; the rest wraps.
    const int room = kWidth - 2 * 24 - 16 - 8;
    // The room is 420 - 48 - 16 - 8 = 348. A text 200 wide gets 202 and stays on one line; one 500
    // wide gets 348 and wraps.
    searchingText_->setFixedWidth(
        std::min(room, searchingText_->fontMetrics().horizontalAdvance(model_.status()) + 2));
    status_->setText(model_.status());
    rebuildScannerPicker();
    const ScannerDevice* current = model_.current();
    // current() is null when there are no scanners, so it is tested before the feeder is asked
    // for.
    sourceRow_->setVisible(current && current->hasFeeder);
    for (const auto& [label, picker] : pickers_) {
        // These labels must match those given in the constructor. Whatever matches none of the
        // three gets the format's value, so a further picker needs its own case here.
        const std::string& value = label == QStringLiteral("Source")       ? model_.source()
                                   : label == QStringLiteral("Resolution") ? model_.resolution()
                                   : label == QStringLiteral("Color")      ? model_.color()
                                                                           : model_.format();
        if (picker->selection() != QString::fromStdString(value))
            picker->setSelection(QString::fromStdString(value));
    }
    progress_->setVisible(model_.busy());
    showButton_->setVisible(!model_.lastOutput().empty());
    // keyPressEvent() reads this enabled state too, so button and Return key are blocked together.
    scanButton_->setEnabled(!model_.busy());
    // Rows and the progress bar come and go, so the frame around the view is fitted to the new
    // height. A view without a frame is its own window and is left alone.
    if (QWidget* top = window(); top && top != this) top->adjustSize();
}

void ScannerView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), design::Palette::resolve(Token::background100, this));
}

void ScannerView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && form_->isVisible()) {
        // The default action: nothing while a scan or the PDF is under way.
        if (scanButton_->isEnabled()) model_.scan();
        // The key counts as handled even when no scan was started; with the form hidden it goes on
        // to the base class.
        return;
    }
    QWidget::keyPressEvent(event);
}

// An empty reveal falls back to revealInFiles.
ScannerWindow::ScannerWindow(ScannerSinks sinks,
                             std::function<void(const std::vector<Path>&)> reveal)
    : model_(std::make_unique<ScannerModel>(std::move(sinks))),
      reveal_(reveal ? std::move(reveal) : revealInFiles) {}

// Members go in reverse order, the window and its view before the model. With onChange emptied
// first, the model can't call a view that is already gone.
ScannerWindow::~ScannerWindow() {
    if (model_) model_->onChange = nullptr;
}

void ScannerWindow::show() {
    // Done at every show, since closing stopped the looking; the window itself is made once and
    // reused.
    model_->start();
    if (!window_) {
        window_ = std::make_unique<ScannerFrame>([this] {
            // The model is stopped before the owner hears of the close, so onClosed finds the
            // session already ended.
            model_->stop();
            if (onClosed) onClosed();
        });
        // Without it the window manager would name it after the program.
        window_->setWindowTitle(QStringLiteral("Scanner"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The frame follows the size its content asks for, and the person can't resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // The frame owns the view through Qt's parent link; view_ only points to it.
        view_ = new ScannerView(*model_, reveal_, window_.get());
        layout->addWidget(view_);
        // The size must be settled before centring. With the screen's centre at (960, 540) and a
        // window of 420 by 300, whose own centre is (209, 149), the top left corner lands at (751,
        // 391).
        window_->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    bringToFront(*window_);
}

}  // namespace quorvant::app
