/*
 * Shows the shelf's files, takes in dropped ones and gives them back out by drag. Dropped URLs
 * become local paths and go to the model, whose changed signal makes rebuild() replace the whole
 * content. Clear and Remove also change only the model and rely on that signal. In the other
 * direction, a row or the bar under the list starts a drag that carries its files as URLs.
 */
#include "app/shelf/ShelfView.hpp"
#include "app/KeyablePanel.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/design/Controls.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/shelf/InkWidgets.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;

namespace {

QUrl urlOf(const Path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// Starts a drag of `files` once the pointer has moved far enough from where it was pressed.
class DragSource {
  public:
    // Arms the drag; move() does nothing while the point is null.
    void press(const QPoint& at) { pressedAt_ = at; }
    void move(QWidget* source, const QMouseEvent* event, const std::vector<Path>& files) {
        if (!(event->buttons() & Qt::LeftButton) || pressedAt_.isNull()) return;
        // The distance is |dx| + |dy|: with a start distance of 10, a move of 6 across and 4 down
        // is enough.
        if ((event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance())
            return;
        // Disarmed before exec(), which runs its own event loop until the drop, so further moves
        // of the same press do not start a second drag.
        pressedAt_ = {};
        auto* drag = new QDrag(source);
        // The drag takes ownership of the data.
        drag->setMimeData(ShelfView::dragData(files));
        // Move is not offered, so a target is asked to copy or link and the shelf's files stay
        // where they are.
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }

  private:
    QPoint pressedAt_;
};

// One file: its icon, its name on at most two lines, on a background200 card.
class ShelfRow : public QWidget {
  public:
    ShelfRow(const Path& file, QWidget* parent) : QWidget(parent), file_(file) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(8);
        auto* icon = new QWidget(this);
        icon->setFixedSize(28, 28);
        icon_ = QFileIconProvider().icon(QFileInfo(QString::fromStdString(file.string())));
        iconHolder_ = icon;
        row->addWidget(icon);
        // InkText and the plain icon widget do not handle the mouse, so presses on them pass up to
        // the row and can start its drag.
        auto* name = new InkText(QString::fromStdString(file.filename().string()), Face::regular,
                                 11, Token::gray1000, this);
        name->setTwoLines(true);
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Room for two lines even when the name needs one, so rows keep the same height.
        name->setMinimumHeight(QFontMetrics(design::Typeface::font(Face::regular, 11)).height() *
                               2);
        row->addWidget(name, 1);
        // Lets the row paint the icon on a plain child widget without a class of its own.
        icon->installEventFilter(this);
    }
    const Path& file() const { return file_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == iconHolder_ && event->type() == QEvent::Paint) {
            QPainter p(iconHolder_);
            icon_.paint(&p, iconHolder_->rect());
            // The event ends here, so the child's own painting does not follow.
            return true;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        design::drawBox(p, QRectF(rect()), 6, Palette::resolve(Token::background200, this));
    }
    // Not passed to the base class, so the event stays accepted and does not reach the view, where
    // a left press would move the window.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) drag_.press(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { drag_.move(this, event, {file_}); }

  private:
    Path file_;
    QIcon icon_;
    QWidget* iconHolder_ = nullptr;
    DragSource drag_;
};

// "Drag all": a grey bar that drags every file on the shelf.
class DragAllBar : public QWidget {
  public:
    DragAllBar(ShelfModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setMinimumHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::OpenHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text =
            new InkText(QStringLiteral("Drag all"), Face::medium, 11, Token::gray900, this);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        design::drawBox(p, QRectF(rect()), 6, Palette::resolve(Token::gray100, this));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) drag_.press(event->position().toPoint());
    }
    // Reads the list at the moment of the move, so the bar drags what the shelf holds then.
    void mouseMoveEvent(QMouseEvent* event) override { drag_.move(this, event, model_.files()); }

  private:
    ShelfModel& model_;
    DragSource drag_;
};

}  // namespace

ShelfView::ShelfView(ShelfModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), reveal(revealInFiles), model_(model), closeAction_(std::move(close)) {
    // Lets what is behind the window show outside the rounded corners that paintEvent() draws.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kWidth, kHeight);
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    title_ = new InkText(QStringLiteral("Shelf"), Face::medium, 11, Token::gray900, this);
    header->addWidget(title_, 1);
    auto* closeButton = new SymbolButton(QStringLiteral("xmark"), 10, this);
    closeButton->setAccessibleName(QStringLiteral("Close"));
    // closeAction_ may be empty; the button then does nothing.
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        if (closeAction_) closeAction_();
    });
    close_ = closeButton;
    header->addWidget(closeButton);
    column->addLayout(header);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);
    // Connected before the first build, which runs by hand because no change has been signalled
    // yet.
    connect(&model_, &ShelfModel::changed, this, [this] { rebuild(); });
    rebuild();
}

// The caller owns the result until it hands it to a drag.
QMimeData* ShelfView::dragData(const std::vector<Path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const Path& file : files) urls << urlOf(file);
    data->setUrls(urls);
    return data;
}

std::vector<Path> ShelfView::droppedFiles(const QMimeData& data) {
    std::vector<Path> files;
    for (const QUrl& url : data.urls()) {
        // Remote and other non-file URLs yield no file and are skipped.
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

QString ShelfView::title() const {
    return title_->text();
}

// Builds one of two contents under the fixed header: a hint when the shelf is empty, otherwise the
// rows, the buttons and the bar. The pointers to parts of the other content stay null.
void ShelfView::rebuild() {
    const auto& files = model_.files();
    title_->setText(files.empty() ? QStringLiteral("Shelf")
                                  : QString::number(files.size()) + QStringLiteral(" on shelf"));
    if (content_) {
        // The old content may hold the very button whose click led here, as with Clear, so it is
        // deleted only once control is back in the event loop. Until then it is taken out of the
        // layout and hidden, so old and new do not share the space.
        body_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These point into the old content and would dangle once it is deleted.
    rows_.clear();
    empty_ = dragAll_ = clear_ = tools_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(content_);

    if (files.empty()) {
        empty_ = content_;
        column->setSpacing(4);
        column->addStretch(1);
        auto* icon = new design::Icon(QStringLiteral("tray.and.arrow.down"), 18, content_);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* drop = new InkText(QStringLiteral("Drop files here"), Face::medium, 13,
                                 Token::gray1000, content_);
        drop->setAlignment(Qt::AlignCenter);
        column->addWidget(drop);
        auto* out = new InkText(QStringLiteral("Drag them out anywhere"), Face::regular, 11,
                                Token::gray900, content_);
        out->setAlignment(Qt::AlignCenter);
        column->addWidget(out);
        column->addStretch(1);
        // A child made under a parent that is already visible stays hidden until it is shown.
        content_->show();
        return;
    }

    column->setSpacing(8);
    auto* scroll = new QScrollArea(content_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars are hidden, but the wheel still scrolls the list.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the list as wide as the viewport, so long names wrap instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const Path& file : files) {
        auto* row = new ShelfRow(file, list);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The row's place is fixed when it is built; it stays right because a change of the list
        // builds new rows.
        const int index = static_cast<int>(rows_.size());
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, index](QPoint at) {
            QMenu* menu = rowMenu(index);
            // popup() returns at once and the menu belongs to the view, so without this each right
            // click would leave another menu behind.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        rows->addWidget(row);
        rows_.push_back(row);
    }
    // Takes up the spare height, so a few rows stay at the top.
    rows->addStretch(1);
    // Takes ownership of the list and switches its background filling on, so switching it off has
    // to come afterwards.
    scroll->setWidget(list);
    // The scroll area would fill the list with the style's window colour, which a see-through
    // panel leaves transparent (black without a compositor): the shelf's own box shows instead.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* clear =
        new design::Button(QStringLiteral("Clear"), design::ButtonStyle::Kind::ghost, content_);
    connect(clear, &QAbstractButton::clicked, this, [this] { model_.clear(); });
    auto* tools = new design::Button(QStringLiteral("Tools\u2026"),
                                     design::ButtonStyle::Kind::secondary, content_);
    connect(tools, &QAbstractButton::clicked, this, [this] {
        // Passes a reference to the model's own list, which changes if the shelf is altered during
        // the call.
        if (model_.openInToolbox) model_.openInToolbox(model_.files());
    });
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(tools);
    column->addLayout(buttons);
    clear_ = clear;
    tools_ = tools;

    dragAll_ = new DragAllBar(model_, content_);
    column->addWidget(dragAll_);
    content_->show();
}

QMenu* ShelfView::rowMenu(int index) {
    auto* menu = new QMenu(this);
    // With three rows, -1 and 3 both give an empty menu rather than null, so the caller can use
    // the result unchecked.
    if (index < 0 || index >= rowCount()) return menu;
    // Copied, because the row may be gone by the time an entry is chosen.
    const Path file = static_cast<ShelfRow*>(rows_[static_cast<std::size_t>(index)])->file();
    menu->addAction(QStringLiteral("Show in Files"), this, [this, file] {
        if (reveal) reveal({file});
    });
    // Queued: the row that owns the menu goes with the list it changes.
    menu->addAction(
        QStringLiteral("Remove"), this, [this, file] { model_.remove(file); },
        Qt::QueuedConnection);
    return menu;
}

void ShelfView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Square in a window without see-through corners, which would show black there.
    const qreal radius = roundedPanel(this) ? 12 : 0;
    // While a drag is over the shelf, a 2 px blue outline on a darker fill replaces the 1 px
    // border.
    if (targeted_) {
        design::drawBox(p, box, radius, Palette::resolve(Token::gray100, this),
                        std::make_pair(2.0, Palette::resolve(Token::blue, this)));
    } else {
        design::drawBox(p, box, radius, Palette::resolve(Token::background100, this),
                        std::make_pair(1.0, Palette::resolve(Token::border, this)));
    }
}

void ShelfView::setTargeted(bool on) {
    // Spares a repaint when the state is the same.
    if (targeted_ == on) return;
    targeted_ = on;
    update();
}

void ShelfView::dragEnterEvent(QDragEnterEvent* event) {
    // An enter event left unaccepted means no drop here. Any URL passes this test, even a remote
    // one; droppedFiles() sorts them out later.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setTargeted(true);
}

void ShelfView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ShelfView::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void ShelfView::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be cleared here too.
    setTargeted(false);
    // The drop succeeds whatever its items hold; those without a local file are skipped.
    event->acceptProposedAction();
    // Several files dropped together arrive as one change, so the content is rebuilt at most once.
    model_.add(droppedFiles(*event->mimeData()));
}

void ShelfView::mousePressEvent(QMouseEvent* event) {
    // The panel has no title bar: its background moves it.
    QWindow* handle = window()->windowHandle();
    // A view that is itself the window is left alone, and so is one whose native window does not
    // exist yet. The title passes its presses up, so it can be used to move the panel as well.
    if (event->button() == Qt::LeftButton && window() != this && handle) {
        handle->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace quorvant::app
