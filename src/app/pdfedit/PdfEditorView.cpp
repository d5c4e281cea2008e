/*
 * Builds the widgets of the editor window around one model: a toolbar, a find bar that folds away,
 * the thumbnail column and the editing surface. Control runs one way: clicks, menu entries and
 * typed text call the model, the model emits changed, and sync copies its state back into the
 * widgets. The widgets keep little state of their own, chiefly the last page and find bar state
 * that sync compares against. The constructor must build every widget before applyAppearance and
 * sync run, since both use them without null checks. The small button classes in front paint
 * themselves from design tokens.
 */
#include "app/pdfedit/PdfEditorView.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/PdfEditorModel.hpp"

namespace quorvant::app::pdfedit {

namespace {

// A filled rule of the border colour.
QWidget* rule(QWidget* parent, bool vertical) {
    // Just the thickness is fixed, at one pixel; the layout the rule is put in stretches it along
    // the other direction.
    auto* w = new QWidget(parent);
    design::fillFrom(w, design::Token::border);
    if (vertical) {
        w->setFixedWidth(1);
    } else {
        w->setFixedHeight(1);
    }
    return w;
}

void fill(QWidget* w, design::Token token) {
    design::fillFrom(w, token);
}

void setInk(QWidget* w, design::Token token) {
    design::inkFrom(w, token);
}

// Qt's `role` of `w` from `token`, for the appearance now current.
void setRole(QWidget* w, QPalette::ColorRole role, design::Token token) {
    // The token is turned into a plain colour here and stored in the widget's own palette, so the
    // widget keeps that colour until this is called again. The other roles of the palette stay as
    // they were.
    QPalette pal = w->palette();
    pal.setColor(role, design::Palette::resolve(token, w));
    w->setPalette(pal);
}

// A menu behind a borderless button without the menu arrow, centred in a frame `width` wide.
QToolButton* menuButton(QWidget* parent, QMenu* menu, int width) {
    auto* button = new QToolButton(parent);
    // setMenu does not take ownership, so the menu needs a parent of its own; buildToolbar gives
    // both menus to the view.
    button->setMenu(menu);
    // InstantPopup opens the menu on the press itself, so the button needs no click handler.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    // Without keyboard focus, a click here leaves the cursor in the page or find field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setFixedWidth(width);
    return button;
}

}  // namespace

// buildToolbar reads this array by the index of swatches_, so the two need the same length. sync
// compares these values with the model's colour by equality, so a colour that differs in a single
// component gets no ring.
const std::array<QColor, 6>& swatchColors() {
    // The system colours of the light appearance; yellow is the model's first colour.
    static const std::array<QColor, 6> colors = {systemYellow(),           QColor(0x34, 0xC7, 0x59),
                                                 QColor(0xFF, 0x2D, 0x55), QColor(0x00, 0x7A, 0xFF),
                                                 QColor(0xFF, 0x3B, 0x30), QColor(Qt::black)};
    return colors;
}

// The widget is 20 by 20 although the dot is 14 across: the rest is room for the ring, so that
// ringing a swatch does not move its neighbours. It takes no focus, so picking a colour leaves the
// keyboard where it was.
ColorSwatch::ColorSwatch(QColor color, QWidget* parent)
    : QAbstractButton(parent), color_(std::move(color)) {
    setFixedSize(20, 20);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ColorSwatch::setRinged(bool ringed) {
    // sync calls this for each swatch on every change of the model, so an unchanged state returns
    // before it costs a repaint.
    if (ringed == ringed_) return;
    ringed_ = ringed;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(3, 3, 14, 14));
    // A swatch of the window's own colour keeps an edge of the other tone.
    if (const auto outline = design::Palette::swatchOutline(color_, this)) {
        // A pen of width 1 is centred on its path, so a path from 3.5 covers 3 to 4 and the edge
        // ends flush with the dot, which spans 3 to 17.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(*outline, 1));
        p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
    }
    if (ringed_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(design::Palette::resolve(design::Token::gray1000, this), 1.5));
        // The pen of 1.5 reaches 0.75 to each side of the path, so the ring covers 0 to 1.5 and
        // just fits the widget. That leaves a gap of 1.5 before the dot begins at 3.
        p.drawEllipse(QRectF(0.75, 0.75, 18.5, 18.5));
    }
}

// Gives Return, Escape and Ctrl+G to the callbacks before the line edit sees them. A handled key
// returns without the base class, so QLineEdit does not emit returnPressed for it. A key whose
// callback is not set falls through to normal editing.
void FindField::keyPressEvent(QKeyEvent* event) {
    const int code = event->key();
    if ((code == Qt::Key_Return || code == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    if (code == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    if (code == Qt::Key_G && (event->modifiers() & Qt::ControlModifier) && onNext) {
        onNext();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The state passed in is the starting state; the view later changes it through setActive and
// setEnabled. A disabled button emits no clicked, so the action needs no check of its own. An
// empty action is not connected, because calling an empty std::function throws.
ToolbarIcon::ToolbarIcon(QString symbol, bool active, bool disabled, QString help,
                         std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), active_(active) {
    setFixedSize(30, 28);
    setToolTip(help);
    setEnabled(!disabled);
    setCursor(Qt::ArrowCursor);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void ToolbarIcon::setActive(bool active) {
    active_ = active;
    update();
}

void ToolbarIcon::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Kept as a flag because paintEvent picks the background from it; the update here and in
    // leaveEvent makes the change visible.
    hovering_ = true;
    update();
}

void ToolbarIcon::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void ToolbarIcon::paintEvent(QPaintEvent*) {
    using design::Palette;
    using design::Token;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Active wins over disabled.
    const QColor ink = active_        ? Palette::resolve(Token::background100, this)
                       : !isEnabled() ? Palette::resolve(Token::gray700, this)
                                      : Palette::resolve(Token::gray1000, this);
    QColor back = Qt::transparent;
    if (active_) {
        back = Palette::resolve(Token::gray1000, this);
    } else if (hovering_) {
        back = Palette::resolve(Token::gray100, this);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, back);
    // Rendered in the chosen ink and at the screen's pixel ratio, so the symbol stays sharp on a
    // scaled display.
    const QPixmap icon =
        design::Symbols::render(symbol_.toStdString(), ink, 13, devicePixelRatioF());
    if (!icon.isNull()) {
        // The size in device-independent pixels is needed for centring, as the pixmap may hold
        // more real pixels. A picture of 13 by 13 in the 30 by 28 button lands at (8.5, 7.5). If
        // no picture came back, the background alone is shown.
        const QSizeF size = icon.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }
}

Divider1::Divider1(QWidget* parent) : QWidget(parent) {
    // Nine wide with the line at x = 4 leaves four clear pixels on each side, on top of the
    // spacing of the toolbar row.
    setFixedSize(9, 20);
}

void Divider1::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(QRect(4, 0, 1, 20),
                            design::Palette::resolve(design::Token::border, this));
}

PdfEditorView::PdfEditorView(PdfEditorModel& model, EditingPdfView& surface, QWidget* parent)
    : QWidget(parent), model_(model) {
    fill(this, design::Token::background100);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("toolbarRow"));
    toolbar_->setFixedHeight(52);
    fill(toolbar_, design::Token::background100);
    buildToolbar();
    column->addWidget(toolbar_);
    column->addWidget(rule(this, false));
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    findBar_->setFixedHeight(40);
    fill(findBar_, design::Token::background200);
    buildFindBar(findBar_);
    column->addWidget(findBar_);
    findRule_ = rule(this, false);
    column->addWidget(findRule_);
    // The bar and its rule start hidden and are switched together in sync, or a stray line would
    // stay under the toolbar.
    findBar_->hide();
    findRule_->hide();

    auto* content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    thumbsColumn_ = new QWidget(this);
    // The 133 pixels are the 132 of the host and the one of the vertical rule at its right, so
    // hiding this one widget removes both.
    thumbsColumn_->setFixedWidth(133);
    auto* thumbs = new QHBoxLayout(thumbsColumn_);
    thumbs->setContentsMargins(0, 0, 0, 0);
    thumbs->setSpacing(0);
    auto* thumbsHost = new QWidget(thumbsColumn_);
    thumbsHost->setFixedWidth(132);
    fill(thumbsHost, design::Token::background200);
    auto* hostLayout = new QVBoxLayout(thumbsHost);
    // The first thumbnail stands level with the first page, which the surface puts one page gap
    // below the top.
    hostLayout->setContentsMargins(0, int(EditingPdfView::pageGap), 0, 0);
    thumbs_ = new QListView(thumbsHost);
    // The model has to be set before the selection model: setModel installs a fresh selection
    // model, and a selection model is accepted only for the model the view already shows. Sharing
    // the editor model's selection lets page operations see what is selected here.
    thumbs_->setModel(model_.thumbItems());
    thumbs_->setSelectionModel(model_.thumbSelection());
    // Icon mode by default wraps items into rows and lets them be dragged about. The flow,
    // wrapping, movement and drag settings that follow turn it into one fixed column in page
    // order.
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setWrapping(false);
    thumbs_->setMovement(QListView::Static);
    thumbs_->setDragEnabled(false);
    thumbs_->setIconSize(thumbPicture);
    thumbs_->setGridSize(thumbCell);
    thumbs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbs_->setFrameShape(QFrame::NoFrame);
    connect(thumbs_, &QListView::clicked, this,
            [this](const QModelIndex& index) { model_.goToPage(index.row() + 1); });
    hostLayout->addWidget(thumbs_);
    thumbs->addWidget(thumbsHost);
    thumbs->addWidget(rule(thumbsColumn_, true));
    content->addWidget(thumbsColumn_);
    // As a child, the surface is deleted together with this view. The model requires a surface
    // that outlives it, so the view must not be destroyed while the model still uses the surface.
    surface.setParent(this);
    // The stretch of 1 gives the surface all the width that the fixed thumbnail column leaves, and
    // the full width when that column is hidden.
    content->addWidget(&surface, 1);
    column->addLayout(content, 1);

    // Runs after everything is built, because it styles the page field, find field, list and
    // buttons directly.
    applyAppearance();
    connect(&model_, &PdfEditorModel::changed, this, [this] { sync(); });
    connect(&model_, &PdfEditorModel::findRequested, this, [this] {
        // sync comes first so that the bar is visible when it is given the focus. The focus is set
        // here as well because sync does so only when the bar opens, and this signal also comes
        // while it is open. Selecting all lets new typing replace the old text.
        sync();
        findField_->setFocus(Qt::OtherFocusReason);
        findField_->selectAll();
    });
    // Fills the widgets from the state the model already has, without waiting for its next change.
    sync();
}

// Lays the toolbar out from left to right. The handlers capture a plain pointer to the model, so
// the model must be alive whenever one of these controls can be used. None of them updates a
// button's look itself; that is left to sync.
void PdfEditorView::buildToolbar() {
    using design::Face;
    using design::Typeface;
    auto* row = new QHBoxLayout(toolbar_);
    // The window manager keeps its own title bar, so the row starts at the content's edge.
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(2);
    PdfEditorModel* m = &model_;

    thumbsIcon_ = new ToolbarIcon(
        QStringLiteral("sidebar.left"), false, false, QStringLiteral("Show or hide pages"),
        [m] { m->setShowThumbs(!m->showThumbs()); }, toolbar_);
    row->addWidget(thumbsIcon_);
    row->addWidget(new Divider1(toolbar_));
    // Undo and redo start disabled; sync enables them from canUndo and canRedo.
    undoIcon_ = new ToolbarIcon(
        QStringLiteral("arrow.uturn.backward"), false, true, QStringLiteral("Undo (Ctrl+Z)"),
        [m] { m->undo(); }, toolbar_);
    redoIcon_ = new ToolbarIcon(
        QStringLiteral("arrow.uturn.forward"), false, true, QStringLiteral("Redo (Ctrl+Shift+Z)"),
        [m] { m->redo(); }, toolbar_);
    row->addWidget(undoIcon_);
    row->addWidget(redoIcon_);
    row->addWidget(new Divider1(toolbar_));
    // Icon i stands for allTools[i]. sync relies on the same pairing to mark the active tool, so
    // the two arrays must keep one order and length.
    for (std::size_t i = 0; i < allTools.size(); ++i) {
        const PDFEditTool t = allTools[i];
        toolIcons_[i] = new ToolbarIcon(
            symbol(t), false, false, tooltip(t), [m, t] { m->setTool(t); }, toolbar_);
        row->addWidget(toolIcons_[i]);
    }
    row->addWidget(new Divider1(toolbar_));
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // Copied so that the handler holds its own colour and does not depend on the loop
        // variable.
        const QColor c = swatchColors()[i];
        swatches_[i] = new ColorSwatch(c, toolbar_);
        connect(swatches_[i], &QAbstractButton::clicked, this, [m, c] { m->setColor(c); });
        row->addWidget(swatches_[i]);
    }
    // The stretch takes the spare width, which pushes navigation, zoom, find, pages and save to
    // the right end.
    row->addStretch(1);

    // Page navigation: the field and "of N", with one tooltip over both.
    auto* nav = new QWidget(toolbar_);
    nav->setToolTip(QStringLiteral("Go to page"));
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(0, 0, 0, 0);
    navRow->setSpacing(4);
    pageField_ = new QLineEdit(QStringLiteral("1"), nav);
    pageField_->setObjectName(QStringLiteral("pageField"));
    pageField_->setFixedSize(34, 22);
    pageField_->setAlignment(Qt::AlignCenter);
    pageField_->setFrame(false);
    pageField_->setFont(Typeface::font(Face::medium, 11));
    pageField_->setToolTip(QStringLiteral("Go to page"));
    connect(pageField_, &QLineEdit::returnPressed, this, [this] {
        // The field has no validator, so any text can arrive here; the model decides whether it
        // names a page.
        model_.submitPageField(pageField_->text());
        // What was typed gives way to the page now shown, also when that did not change.
        pageField_->setText(QString::number(model_.pageIndex()));
    });
    pageCount_ = new QLabel(nav);
    pageCount_->setFont(Typeface::font(Face::regular, 11));
    setInk(pageCount_, design::Token::gray900);
    pageCount_->setToolTip(QStringLiteral("Go to page"));
    navRow->addWidget(pageField_);
    navRow->addWidget(pageCount_);
    row->addWidget(nav);
    row->addWidget(new Divider1(toolbar_));

    // Zoom: out, the menu with the scale, in.
    zoomOut_ = new ToolbarIcon(
        QStringLiteral("minus.magnifyingglass"), false, false,
        QStringLiteral("Zoom out (Ctrl+\u2212)"), [m] { m->zoomOut(); }, toolbar_);
    row->addWidget(zoomOut_);
    zoomMenu_ = new QMenu(this);
    zoomMenu_->addAction(QStringLiteral("Fit width (Ctrl+0)"), this, [m] { m->fitWidth(); });
    zoomMenu_->addAction(QStringLiteral("Actual size (Ctrl+1)"), this, [m] { m->actualSize(); });
    zoomMenu_->addSeparator();
    // Each entry captures its own preset by value; the button's label is not set here but follows
    // the model's zoom in sync.
    for (int preset : zoomPresets) {
        zoomMenu_->addAction(QString::number(preset) + QLatin1Char('%'), this,
                             [m, preset] { m->setZoomPercent(preset); });
    }
    zoomButton_ = menuButton(toolbar_, zoomMenu_, 48);
    zoomButton_->setObjectName(QStringLiteral("zoomButton"));
    zoomButton_->setFont(Typeface::font(Face::medium, 11));
    row->addWidget(zoomButton_);
    zoomIn_ = new ToolbarIcon(
        QStringLiteral("plus.magnifyingglass"), false, false, QStringLiteral("Zoom in (Ctrl++)"),
        [m] { m->zoomIn(); }, toolbar_);
    row->addWidget(zoomIn_);
    row->addWidget(new Divider1(toolbar_));

    findIcon_ = new ToolbarIcon(
        QStringLiteral("magnifyingglass"), false, false, QStringLiteral("Find (Ctrl+F)"),
        [m] {
            if (m->searchOpen()) {
                m->closeSearch();
            } else {
                m->setSearchOpen(true);
            }
        },
        toolbar_);
    row->addWidget(findIcon_);

    pagesMenu_ = new QMenu(this);
    pagesMenu_->addAction(QStringLiteral("Rotate right"), this,
                          [m] { m->rotate(m->targetPages(), 90); });
    pagesMenu_->addAction(QStringLiteral("Rotate left"), this,
                          [m] { m->rotate(m->targetPages(), -90); });
    pagesMenu_->addSeparator();
    pagesMenu_->addAction(QStringLiteral("Move page up"), this, [m] { m->move(-1); });
    pagesMenu_->addAction(QStringLiteral("Move page down"), this, [m] { m->move(1); });
    pagesMenu_->addAction(QStringLiteral("Insert blank page after"), this,
                          [m] { m->insertBlank(); });
    pagesMenu_->addSeparator();
    pagesMenu_->addAction(QStringLiteral("Delete page"), this, [m] { m->deletePages(); });
    pagesMenu_->addSeparator();
    pagesMenu_->addAction(QStringLiteral("Redraw signature"), this, [m] { m->drawSignature(); });
    pagesButton_ = menuButton(toolbar_, pagesMenu_, 30);
    pagesButton_->setObjectName(QStringLiteral("pagesButton"));
    pagesButton_->setToolTip(QStringLiteral("Pages"));
    pagesButton_->setIconSize(QSize(13, 13));
    row->addWidget(pagesButton_);

    row->addSpacing(8);
    auto* save = new design::Button(QStringLiteral("Save as\u2026"),
                                    design::ButtonStyle::Kind::primary, toolbar_);
    connect(save, &QAbstractButton::clicked, this, [m] { m->save(); });
    saveButton_ = save;
    row->addWidget(save);
}

// Builds the find bar and ties its keys and buttons to the model's search. The bar stays alive
// while hidden, so its widgets can be updated by sync at any time.
void PdfEditorView::buildFindBar(QWidget* bar) {
    using design::Face;
    using design::Typeface;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    findGlass_ = new QLabel(bar);
    row->addWidget(findGlass_);
    findField_ = new FindField(bar);
    findField_->setObjectName(QStringLiteral("findField"));
    findField_->setPlaceholderText(QStringLiteral("Find in document"));
    findField_->setFrame(false);
    findField_->setFont(Typeface::font(Face::regular, 13));
    findField_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    PdfEditorModel* m = &model_;
    // Edits by the user only: the text set when the bar opens does not search.
    connect(findField_, &QLineEdit::textEdited, this, [m](const QString& text) {
        // The text goes in first because search takes it from the model. Every edit starts a new
        // search, and the model drops what an older one would still deliver.
        m->setSearchText(text);
        m->search();
    });
    findField_->onReturn = [m] {
        // With matches at hand Return steps to the next one; with none it runs the search for the
        // current text again.
        if (!m->matches().empty()) {
            m->nextMatch(1);
        } else {
            m->search();
        }
    };
    findField_->onEscape = [m] { m->closeSearch(); };
    findField_->onNext = [m] { m->nextMatch(1); };
    row->addWidget(findField_, 1);
    matchCount_ = new QLabel(bar);
    matchCount_->setObjectName(QStringLiteral("matchCount"));
    matchCount_->setFont(Typeface::font(Face::regular, 11));
    setInk(matchCount_, design::Token::gray900);
    row->addWidget(matchCount_);
    // Both arrows start disabled and are enabled by sync once there are matches. They share
    // nextMatch, with a step of -1 for back and 1 for forward.
    previous_ = new ToolbarIcon(
        QStringLiteral("chevron.up"), false, true, QStringLiteral("Previous"),
        [m] { m->nextMatch(-1); }, bar);
    next_ = new ToolbarIcon(
        QStringLiteral("chevron.down"), false, true, QStringLiteral("Next (\u21A9)"),
        [m] { m->nextMatch(1); }, bar);
    close_ = new ToolbarIcon(
        QStringLiteral("xmark"), false, false, QStringLiteral("Close (esc)"),
        [m] { m->closeSearch(); }, bar);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(close_);
}

// Writes resolved colours into style sheets, palettes and pixmaps. None of these follows a design
// token by itself, so a change of appearance shows in them only after this runs again.
void PdfEditorView::applyAppearance() {
    using design::Palette;
    using design::Token;
    pageField_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 6px; color: %2; }")
            .arg(Palette::resolve(Token::gray100, this).name(),
                 Palette::resolve(Token::gray1000, this).name()));
    setRole(findField_, QPalette::Text, Token::gray1000);
    setRole(findField_, QPalette::PlaceholderText, Token::gray700);
    // A style sheet keeps the palette its widgets had when it was set: set again, the list's
    // scroll bar takes the new one. Then the numbers' own ink, which setting it would undo.
    thumbs_->setStyleSheet(QString());
    thumbs_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setRole(thumbs_, QPalette::Text, Token::gray1000);
    setRole(zoomButton_, QPalette::ButtonText, Token::gray1000);
    pagesButton_->setIcon(QIcon(design::Symbols::render(
        "doc.badge.ellipsis", Palette::resolve(Token::gray1000, this), 13, devicePixelRatioF())));
    findGlass_->setPixmap(design::Symbols::render(
        "magnifyingglass", Palette::resolve(Token::gray900, this), 13, devicePixelRatioF()));
}

// Copies the whole state of the model into the widgets. It runs on every changed signal, whatever
// the cause, so it must be harmless to repeat and must not disturb text being typed or take the
// focus without need.
void PdfEditorView::sync() {
    thumbsColumn_->setVisible(model_.showThumbs());
    undoIcon_->setEnabled(model_.canUndo());
    redoIcon_->setEnabled(model_.canRedo());
    for (std::size_t i = 0; i < toolIcons_.size(); ++i)
        toolIcons_[i]->setActive(allTools[i] == model_.tool());
    // A colour set elsewhere that is not one of the six leaves all the swatches without a ring.
    for (ColorSwatch* swatch : swatches_) swatch->setRinged(swatch->color() == model_.color());
    // The field follows the page shown; typing not yet submitted gives way to a page change.
    if (model_.pageIndex() != shownPage_) {
        // A negative shownPage_ means no page was recorded yet, and the field then keeps its first
        // text. Later, going from page 3 to 4 writes "4", while a change of zoom alone leaves
        // half-typed digits in place.
        if (shownPage_ >= 0) pageField_->setText(QString::number(model_.pageIndex()));
        shownPage_ = model_.pageIndex();
    }
    pageCount_->setText(QStringLiteral("of ") + QString::number(model_.pageCount()));
    zoomButton_->setText(QString::number(model_.zoom()) + QLatin1Char('%'));
    findIcon_->setActive(model_.searchOpen());

    const bool open = model_.searchOpen();
    // Acts just on the change between open and closed. Otherwise each batch of matches arriving
    // during a search would pull the focus back into the find field.
    if (open != findShown_) {
        findShown_ = open;
        findBar_->setVisible(open);
        findRule_->setVisible(open);
        if (open) {
            findField_->setText(model_.searchText());
            findField_->setFocus(Qt::OtherFocusReason);
        }
    }
    // setText moves the cursor to the end, so it is called only when the texts differ. While the
    // user types they are equal, because the edit handler has already passed the text to the
    // model.
    if (findField_->text() != model_.searchText()) findField_->setText(model_.searchText());
    const auto& matches = model_.matches();
    // With an empty search text the label is hidden, so the "No matches" that may be set below is
    // not seen.
    matchCount_->setVisible(!model_.searchText().isEmpty());
    // While a search still reads pages, no verdict yet rather than a "No matches" that flickers.
    if (matches.empty()) {
        matchCount_->setText(model_.searching() ? QString() : QStringLiteral("No matches"));
    } else {
        // matchIndex counts from 0 and the label from 1: index 0 among 5 matches reads "1 of 5".
        // The total can still grow while pages are being read.
        matchCount_->setText(QString::number(model_.matchIndex() + 1) + QStringLiteral(" of ") +
                             QString::number(matches.size()));
    }
    previous_->setEnabled(!matches.empty());
    next_->setEnabled(!matches.empty());
}

}  // namespace quorvant::app::pdfedit
