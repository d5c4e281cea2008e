/*
 * Builds the tour's header, page and footer from the model and replaces all three when the step
 * changes. Buttons and rows only call the model; its signals come back and either rebuild the view
 * or adjust one control. A step change runs from a button through go() and stepChanged to
 * changeStep(), which photographs the old page, rebuilds, then fades the picture out while the new
 * page fades in. primary_, back_ and list_ point into the current widgets, so rebuild() clears
 * them before the new parts are made. The window owns both model and view, and has to delete the
 * view first.
 */
#include "app/onboarding/OnboardingView.hpp"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/permissions/Parts.hpp"
#include "app/permissions/PermissionCenter.hpp"
#include "app/permissions/PermissionViews.hpp"
#include "app/results/ResultKit.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {

using design::ButtonStyle;
using design::Face;
using design::Token;

namespace {

// Creating the layout with w as its parent installs it on w, so w must not have a layout yet. The
// margins are set even when they are zero, because Qt would otherwise use the style's own.
QVBoxLayout* columnOf(QWidget* w, int spacing, QMargins margins = {}) {
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(margins);
    c->setSpacing(spacing);
    return c;
}

QWidget* heading(QWidget* parent, const QString& title, const QString& subtitle) {
    auto* box = new QWidget(parent);
    auto* c = columnOf(box, 8);
    auto* t = textLabel(box, title, Face::semiBold, 20, Token::gray1000);
    t->setObjectName(QStringLiteral("pageTitle"));
    // The label's font can only be read in place, so the spacing is set on a copy and given back
    // with setFont; without that last call nothing would change.
    QFont f = t->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    t->setFont(f);
    c->addWidget(t);
    auto* s = textLabel(box, subtitle, Face::regular, 14, Token::gray900, true);
    s->setObjectName(QStringLiteral("pageSubtitle"));
    c->addWidget(s);
    return box;
}

// A card: a column on the page background, outlined, rows separated by rules.
Box* card(QWidget* parent) {
    auto* box = new Box(Token::background100, 8, true, parent);
    columnOf(box, 0);
    return box;
}

// Expects a card made by card(): the cast relies on the column layout installed there. The rule
// goes in before each row but the first, so three rows make five layout items and no rule touches
// the card's top or bottom edge.
void addRow(Box* c, QWidget* row) {
    auto* layout = static_cast<QVBoxLayout*>(c->layout());
    if (layout->count() > 0) layout->addWidget(rule(c));
    layout->addWidget(row);
}

QWidget* shortcutRow(QWidget* parent, const QString& keys, const QString& title,
                     const QString& detailText) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(16);
    auto* cap = new Box(Token::gray100, 6, true, row);
    // A minimum, not a fixed size: short names such as "Tray icon" get equally wide caps, so their
    // titles start at the same place, while a longer key name can still widen its cap.
    cap->setMinimumSize(96, 24);
    auto* capLayout = new QHBoxLayout(cap);
    capLayout->setContentsMargins(8, 0, 8, 0);
    capLayout->addWidget(textLabel(cap, keys, Face::medium, 11, Token::gray1000), 0,
                         Qt::AlignCenter);
    h->addWidget(cap, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(row, title, Face::medium, 13, Token::gray1000));
    // The Return key is drawn as its symbol: fonts draw the arrow "↩" each their own way, some
    // not at all.
    const qsizetype key = detailText.indexOf(QChar(0x21A9));
    // Empty text is tested first because the search also gives -1 for it, and the next branch
    // would then add a blank label that takes up height.
    if (detailText.isEmpty()) {
        // The title says it all.
    } else if (key < 0) {
        texts->addWidget(textLabel(row, detailText, Face::regular, 13, Token::gray900));
    } else {
        auto* detail = new QWidget(row);
        detail->setObjectName(QStringLiteral("detail"));
        // The sentence is cut into two labels and a drawing below, so the whole of it is kept here
        // for screen readers, including the key that is no longer text.
        detail->setAccessibleName(detailText);
        auto* line = new QHBoxLayout(detail);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        // For "Press ↩ to run it on whatever you copied." the arrow is at 6: the left part is
        // "Press " and mid(7) gives " to run it…". Both keep the space next to the arrow, which is
        // why the line's own spacing is 0.
        line->addWidget(textLabel(detail, detailText.left(key), Face::regular, 13, Token::gray900));
        auto* symbol =
            new SymbolView(QStringLiteral("return"), 12, Token::gray900, {14, 16}, detail);
        symbol->setObjectName(QStringLiteral("returnKey"));
        line->addWidget(symbol, 0, Qt::AlignVCenter);
        line->addWidget(
            textLabel(detail, detailText.mid(key + 1), Face::regular, 13, Token::gray900));
        // Takes up the spare width, so the three pieces stay together at the left and read as one
        // sentence.
        line->addStretch(1);
        texts->addWidget(detail);
    }
    h->addLayout(texts, 1);
    return row;
}

// A module row: pressing anywhere on it switches the module.
class ModuleRow : public QWidget {
  public:
    ModuleRow(OnboardingModel& model, const OfferedModule& offered, QWidget* parent)
        : QWidget(parent), model_(model), module_(offered.module) {
        setObjectName(QString::fromLatin1(rawValue(offered.module).data()));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(
            textLabel(this, moduleTitle(offered.module), Face::medium, 13, Token::gray1000), 0,
            Qt::AlignVCenter);
        if (offered.badge) {
            auto* badge = new Box(Token::gray100, -1, true, this);
            badge->setObjectName(QStringLiteral("needs"));
            badge->setFixedHeight(18);
            auto* b = new QHBoxLayout(badge);
            b->setContentsMargins(6, 0, 6, 0);
            b->addWidget(
                textLabel(badge, QStringLiteral("Needs ") + title(*offered.badge).toLower(),
                          Face::regular, 11, Token::gray900),
                0, Qt::AlignVCenter);
            line->addWidget(badge, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        texts->addLayout(line);
        texts->addWidget(
            textLabel(this, offered.description, Face::regular, 13, Token::gray900, true));
        h->addLayout(texts, 1);
        h->addSpacing(8);
        // The toggle gets its state before its signal is connected, so building the page does not
        // report a choice to the model.
        toggle_ = new design::Toggle(model.modules().count(module_) > 0, this);
        toggle_->setObjectName(QStringLiteral("toggle"));
        h->addWidget(toggle_, 0, Qt::AlignVCenter);
        QObject::connect(toggle_, &QAbstractButton::toggled, this,
                         [this](bool on) { model_.setChosen(module_, on); });
        // The model is the one source of the state. A click on the toggle changes the model, whose
        // signal finds the toggle already right and stops here. A press elsewhere on the row
        // changes the model first; the toggle then follows, and its own signal only repeats the
        // value the model holds.
        QObject::connect(&model_, &OnboardingModel::modulesChanged, this, [this] {
            const bool on = model_.modules().count(module_) > 0;
            if (toggle_->isChecked() != on) toggle_->setChecked(on);
        });
    }

  protected:
    // Acts on release inside the row, so a press can be called off by dragging away. A click on
    // the toggle itself is taken by that button and does not reach the row, which would otherwise
    // switch the module back.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            model_.toggle(module_);
    }

  private:
    OnboardingModel& model_;
    Module module_;
    design::Toggle* toggle_;
};

// A row that flips "Open at login" wherever it is pressed.
class LoginRow : public QWidget {
  public:
    LoginRow(OnboardingModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setObjectName(QStringLiteral("openAtLogin"));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            textLabel(this, QStringLiteral("Open at login"), Face::medium, 13, Token::gray1000));
        texts->addWidget(textLabel(this, QStringLiteral("So Ctrl+Shift+Space always works."),
                                   Face::regular, 13, Token::gray900, true));
        h->addLayout(texts, 1);
        auto* toggle = new design::Toggle(model.openAtLogin(), this);
        toggle->setObjectName(QStringLiteral("toggle"));
        h->addWidget(toggle, 0, Qt::AlignVCenter);
        QObject::connect(toggle, &QAbstractButton::toggled, this,
                         [this](bool on) { model_.setOpenAtLogin(on); });
        // The toggle is the receiver, so the connection ends with it. Capturing the row is fine
        // because the toggle is its child and does not outlive it.
        QObject::connect(&model_, &OnboardingModel::openAtLoginChanged, toggle, [this, toggle] {
            if (toggle->isChecked() != model_.openAtLogin())
                toggle->setChecked(model_.openAtLogin());
        });
    }

  protected:
    // Flips the model's value rather than the toggle's; the toggle catches up through
    // openAtLoginChanged. As in the module rows, leaving the row before release cancels the press.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            model_.setOpenAtLogin(!model_.openAtLogin());
    }

  private:
    OnboardingModel& model_;
};

QWidget* summaryRow(QWidget* parent, const QString& title, const QString& value, bool ok) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    auto* mark = new SymbolView(ok ? QStringLiteral("checkmark") : QStringLiteral("minus"), 12,
                                ok ? Token::green : Token::gray900, {16, 16}, row);
    mark->setObjectName(ok ? QStringLiteral("ok") : QStringLiteral("notOk"));
    h->addWidget(mark, 0, Qt::AlignTop);
    auto* t = textLabel(row, title, Face::medium, 13, Token::gray1000);
    // A fixed title width makes the values line up from row to row: margin 16, mark 16, gap 12,
    // title 96 and gap 12 put each value at 152.
    t->setFixedWidth(96);
    h->addWidget(t, 0, Qt::AlignTop);
    auto* v = textLabel(row, value, Face::regular, 13, Token::gray900, true);
    v->setObjectName(QStringLiteral("value"));
    h->addWidget(v, 1, Qt::AlignTop);
    return row;
}

// The page that is leaving, as it last looked, drawn ever fainter over the one arriving.
class FadingPicture : public QWidget {
  public:
    FadingPicture(QPixmap picture, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("fadingPage"));
        // The picture lies on top of the arriving page; letting the mouse through keeps that page
        // usable from the first moment of the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }
    double opacity() const { return opacity_; }

  protected:
    // Nothing is painted beneath the picture, so as the opacity falls the page below shows
    // through.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

  private:
    QPixmap picture_;
    double opacity_ = 1;
};

// A scroll area that shows its content on the view's own background.
QScrollArea* scroller(QWidget* parent, QWidget* content, bool indicators) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long texts wrap instead of running out sideways,
    // where no scroll bar would reach them. Turning the vertical bar off only hides it: the wheel
    // still scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(indicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Hands the content over to the scroll area, whatever parent it was made under; from here on
    // it is deleted along with the scroll area.
    scroll->setWidget(content);
    // After setWidget, which turns the content's own background on.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

OnboardingView::OnboardingView(OnboardingModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setFixedSize(600, 640);
    // The column has to exist before rebuild(), which adds the three parts to it.
    column_ = columnOf(this, 0);
    rebuild();
    schedule_ = timerScheduler();
    QObject::connect(&model_, &OnboardingModel::stepChanged, this, [this] { changeStep(); });
    // The pages that show permission states or the choice follow them.
    QObject::connect(&model_.center(), &PermissionCenter::changed, this, [this] {
        // The last page shows the permission count and the warning as plain text made once, so any
        // change in the permissions means building it again.
        if (model_.step() == Step::finish) rebuild();
        if (model_.step() == Step::permissions && primary_) {
            // "Skip for now" becomes "Continue" with the first allowed permission.
            const bool any = model_.center().grantedCount() > 0;
            // The button's text tells which state was drawn last. Going from 0 to 1 allowed
            // compares true with "Skip for now" and rebuilds; going from 1 to 2 finds "Continue"
            // already there and leaves the page, with its scroll position, alone. Losing the last
            // permission rebuilds as well.
            if (any != (primary_->text() == QStringLiteral("Continue"))) rebuild();
        }
    });
    QObject::connect(&model_, &OnboardingModel::modulesChanged, this, [this] {
        // list_ is set only while the permissions page is up; on the other steps it is null and
        // there is nothing to update. The module rows listen to the model themselves.
        if (list_) list_->setEnabledModules(model_.modules());
    });
    // Qt counts the main Return key and the keypad's Enter as two different keys, so each needs a
    // shortcut of its own.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto* enter2 = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* s : {enter, enter2}) {
        QObject::connect(s, &QShortcut::activated, this, [this] {
            // Going through click() gives the key the same path as the mouse, and a disabled
            // button ignores it. The button is looked up at each press, since rebuild() replaces
            // it.
            if (primary_) primary_->click();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(escape, &QShortcut::activated, this, [this] {
        // back_ is null on the welcome and finish steps, so Escape does nothing there.
        if (back_) back_->click();
    });
}

void OnboardingView::setMotion(Scheduler scheduler, bool reduceMotion) {
    schedule_ = orTimer(std::move(scheduler));
    reduceMotion_ = reduceMotion;
}

QWidget* OnboardingView::fadingPage() const {
    return fading_;
}

void OnboardingView::changeStep() {
    // A fade still running ends where it was heading before the next one starts.
    ++fadeGeneration_;
    // The raised generation makes the old tween's remaining calls return early, which they must:
    // clearing the effect deletes it, and they still hold its bare pointer. Clearing it also
    // brings the page back to full opacity, so that the picture taken below is not half faded.
    if (fading_) {
        delete fading_;
        fading_ = nullptr;
        if (page_) page_->setGraphicsEffect(nullptr);
    }
    // With reduced motion, a hidden view or no page yet there is nothing to fade, and the new page
    // simply takes the old one's place.
    if (reduceMotion_ || !isVisible() || !page_) {
        rebuild();
        return;
    }
    // Place and picture are taken before rebuild(), which pulls the old page out of the view. Both
    // the page and the picture are direct children of the view, so the same rectangle fits both.
    const QRect at = page_->geometry();
    QPixmap before = page_->grab();
    rebuild();
    auto* picture = new FadingPicture(std::move(before), this);
    picture->setGeometry(at);
    picture->show();
    picture->raise();
    fading_ = picture;
    // The new page starts fully transparent, so it does not flash up before the first step of the
    // fade. The page owns the effect once it is set.
    auto* effect = new QGraphicsOpacityEffect(page_);
    effect->setOpacity(0);
    page_->setGraphicsEffect(effect);
    // A changed permission can rebuild the page in mid-fade without raising the generation. The
    // guarded pointers turn null when their widget is deleted, and since the page owns the effect,
    // testing the page covers the effect too.
    QPointer<QWidget> page(page_);
    QPointer<FadingPicture> old(picture);
    const quint64 generation = fadeGeneration_;
    results::tween(this, schedule_, fadeMs, false, [this, page, old, effect, generation](double p) {
        // Two quick steps show the use of this: the first fade carries 1, the second raises the
        // counter to 2, and whatever the first still has to run ends here without touching the
        // second one's picture.
        if (generation != fadeGeneration_) return;
        if (old) old->setOpacity(1 - p);
        if (page) effect->setOpacity(p);
        // Once p reaches 1 the effect is removed, so the page is drawn directly again, and the
        // picture goes. fading_ is cleared with it, because fadingPage() promises null when no
        // fade runs.
        if (p < 1) return;
        if (page) page->setGraphicsEffect(nullptr);
        if (old) delete old.data();
        fading_ = nullptr;
    });
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), design::Palette::resolve(Token::background100, this));
}

void OnboardingView::rebuild() {
    for (QWidget* old : {header_, page_, footer_}) {
        if (!old) continue;
        // Off the view at once (a later look-up must not find it), deleted once the click
        // that may have caused this is over.
        old->hide();
        // Losing its parent also takes the widget out of column_, so the new header, page and
        // footer are added to an empty column and keep their order.
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Not every step sets all three again: Back exists on two steps and the list on one. Left as
    // they were, Escape could click a button of a page already gone.
    primary_ = nullptr;
    back_ = nullptr;
    list_ = nullptr;
    header_ = makeHeader();
    page_ = makePage();
    footer_ = makeFooter();
    column_->addWidget(header_);
    // The page has the only stretch in the column, so it takes the height the header and footer
    // leave and the footer stays at the bottom on every step.
    column_->addWidget(page_, 1);
    column_->addWidget(footer_);
}

QWidget* OnboardingView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* c = columnOf(header, 12, {32, 40, 32, 24});
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    const int current = static_cast<int>(model_.step());
    // The step's number doubles as its position, so the values of Step must run from 0 without
    // gaps. On permissions (2) capsules 0, 1 and 2 are dark and the counter says "Step 3 of 4".
    // The 4 here and the one in the counter both stand for the number of steps and change
    // together. Each capsule is (600 - 64 - 12) / 4 = 131 wide.
    for (int i = 0; i < 4; ++i) {
        auto* capsule = new Box(i <= current ? Token::gray1000 : Token::gray200, -1, false, header);
        capsule->setObjectName(QStringLiteral("progress%1").arg(i));
        capsule->setProperty("done", i <= current);
        capsule->setFixedHeight(2);
        bar->addWidget(capsule, 1);
    }
    c->addLayout(bar);
    auto* line = new QHBoxLayout;
    auto* title = textLabel(header, stepTitle(model_.step()), Face::medium, 11, Token::gray1000);
    title->setObjectName(QStringLiteral("stepTitle"));
    line->addWidget(title);
    line->addStretch(1);
    auto* counter = textLabel(header, QStringLiteral("Step %1 of %2").arg(current + 1).arg(4),
                              Face::regular, 11, Token::gray900);
    counter->setObjectName(QStringLiteral("stepCounter"));
    line->addWidget(counter);
    c->addLayout(line);
    return header;
}

QWidget* OnboardingView::makePage() {
    switch (model_.step()) {
        case Step::welcome:
            return welcomePage();
        case Step::modules:
            return modulePage();
        case Step::permissions:
            return permissionsPage();
        case Step::finish:
            return finishPage();
    }
    // Reached only by a value that is none of the four steps; an empty page still gives rebuild()
    // something to place.
    return new QWidget(this);
}

QWidget* OnboardingView::welcomePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("welcome"));
    auto* c = columnOf(page, 32, {32, 0, 32, 0});
    auto* top = new QWidget(page);
    auto* t = columnOf(top, 24);
    t->addWidget(new design::BrandLogo(30, top), 0, Qt::AlignLeft);
    t->addWidget(heading(
        top, QStringLiteral("Your computer\u2019s missing toolbox"),
        QString::number(ToolRegistry::tools().size()) +
            QStringLiteral(" tools for text, files, images, PDFs, media and your computer. "
                           "Everything runs on this computer \u2014 nothing is uploaded, no "
                           "account needed.")));
    c->addWidget(top);
    auto* ways = new QWidget(page);
    auto* w = columnOf(ways, 0);
    w->addWidget(new design::Label(QStringLiteral("Three ways in"), ways), 0, Qt::AlignLeft);
    w->addSpacing(12);
    Box* box = card(ways);
    addRow(box,
           shortcutRow(box, QStringLiteral("Ctrl+Shift+Space"), QStringLiteral("Search every tool"),
                       QStringLiteral("Press \u21A9 to run it on whatever you copied.")));
    // A tray icon takes no drops on this desktop: the row promises none.
    addRow(box,
           shortcutRow(box, QStringLiteral("Tray icon"), QStringLiteral("Open the toolbox"), {}));
    addRow(box, shortcutRow(box, QStringLiteral("Right-click"),
                            QStringLiteral("Open With \u2192 Quorvant"),
                            QStringLiteral("Works on files in your file manager.")));
    w->addWidget(box);
    c->addWidget(ways);
    c->addStretch(1);
    return page;
}

QWidget* OnboardingView::modulePage() {
    // Made under the view so that its colours follow the view's appearance from the start.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("modulePicker"));
    auto* c = columnOf(content, 24, {32, 0, 32, 24});
    c->addWidget(heading(content, QStringLiteral("Pick what runs in the background"),
                         QStringLiteral("These stay off unless you turn them on. Everything else "
                                        "works on demand. Change anytime from the tray icon "
                                        "\u2192 Settings.")));
    Box* box = card(content);
    // Each row connects itself to the model, so the page keeps no pointers to them.
    for (const OfferedModule& offered : offeredModules())
        addRow(box, new ModuleRow(model_, offered, box));
    c->addWidget(box);
    c->addStretch(1);
    // What becomes page_ is the scroll area; the widget named "modulePicker" sits inside it. The
    // permissions page is built the same way.
    return scroller(this, content, false);
}

QWidget* OnboardingView::permissionsPage() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("permissions"));
    auto* c = columnOf(content, 24, {32, 0, 32, 24});
    c->addWidget(heading(content, QStringLiteral("Allow only what you\u2019ll use"),
                         QStringLiteral("Nothing here is required. Each permission unlocks "
                                        "specific tools. Skip any of them \u2014 a tool that "
                                        "needs one will ask when you first use it.")));
    // The list starts from the choice as it is now and is remembered in list_, through which later
    // changes of the choice are passed on.
    list_ = new PermissionList(model_.center(), model_.modules(), content);
    c->addWidget(list_);
    auto* note = new Box(Token::background200, 8, true, content);
    auto* n = new QHBoxLayout(note);
    n->setContentsMargins(12, 12, 12, 12);
    n->setSpacing(12);
    n->addWidget(new SymbolView(QStringLiteral("lock"), 13, Token::gray900, {16, 16}, note), 0,
                 Qt::AlignTop);
    n->addWidget(textLabel(note,
                           QStringLiteral("Quorvant has no servers. Permissions only let it work "
                                          "with your apps and files on this computer."),
                           Face::regular, 11, Token::gray900, true),
                 1);
    c->addWidget(note);
    c->addStretch(1);
    return scroller(this, content, true);
}

QWidget* OnboardingView::finishPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("finish"));
    auto* c = columnOf(page, 24, {32, 0, 32, 0});
    c->addWidget(heading(page, QStringLiteral("You\u2019re set"),
                         QStringLiteral("Press Ctrl+Shift+Space from anywhere to find a tool. "
                                        "Quorvant lives in the tray.")));
    Box* box = card(page);
    // Marked as fine whatever the choice: turning no module on is a valid way to finish.
    auto* modules = summaryRow(box, QStringLiteral("Modules"), model_.modulesValue(), true);
    modules->setObjectName(QStringLiteral("modulesRow"));
    addRow(box, modules);
    // One text decides both the mark and the extra row, so the two cannot disagree. It covers just
    // the permissions a chosen module needs: "3 of 9 allowed" still gets the checkmark if no
    // chosen module needs the other six.
    const QString warning = model_.warning();
    auto* permissions = summaryRow(box, QStringLiteral("Permissions"), model_.permissionsValue(),
                                   warning.isEmpty());
    permissions->setObjectName(QStringLiteral("permissionsRow"));
    addRow(box, permissions);
    if (!warning.isEmpty()) {
        auto* row = new QWidget(box);
        row->setObjectName(QStringLiteral("warningRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        h->setSpacing(12);
        h->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 13, Token::gray900,
                                    {16, 16}, row),
                     0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* line = textLabel(row, warning, Face::medium, 13, Token::gray1000, true);
        line->setObjectName(QStringLiteral("warning"));
        texts->addWidget(line);
        texts->addWidget(textLabel(row, QStringLiteral("Some modules you turned on need it."),
                                   Face::regular, 13, Token::gray900, true));
        h->addLayout(texts, 1);
        h->addSpacing(8);
        auto* review =
            new design::Button(QStringLiteral("Review"), ButtonStyle::Kind::secondary, row);
        review->setObjectName(QStringLiteral("review"));
        review->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // One step back from here is the permissions page. The footer has no Back on this step, so
        // this button is the way there.
        QObject::connect(review, &QAbstractButton::clicked, this, [this] { model_.go(-1); });
        h->addWidget(review, 0, Qt::AlignTop);
        addRow(box, row);
    }
    addRow(box, new LoginRow(model_, box));
    c->addWidget(box);
    c->addWidget(textLabel(page,
                           QStringLiteral("Revisit permissions anytime: tray icon \u2192 Settings "
                                          "\u2192 Permissions\u2026"),
                           Face::regular, 11, Token::gray900, true));
    c->addStretch(1);
    return page;
}

QWidget* OnboardingView::makeFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* c = columnOf(footer, 0);
    c->addWidget(rule(footer));
    auto* bar = new Box(Token::background200, 0, false, footer);
    bar->setFixedHeight(64);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(32, 0, 32, 0);
    h->setSpacing(8);
    const Step step = model_.step();
    if (step == Step::modules || step == Step::permissions) {
        auto* back = new design::Button(QStringLiteral("Back"), ButtonStyle::Kind::ghost, bar);
        back->setObjectName(QStringLiteral("back"));
        QObject::connect(back, &QAbstractButton::clicked, this, [this] { model_.go(-1); });
        // The ghost button sits 12 further left, so its label lines up with the page text.
        h->setContentsMargins(32 - 12, 0, 32, 0);
        h->addWidget(back, 0, Qt::AlignVCenter);
        back_ = back;
    }
    if (step == Step::permissions) {
        h->addSpacing(4);
        h->addWidget(new PermissionSummary(model_.center(), bar), 0, Qt::AlignVCenter);
    }
    h->addStretch(1);
    // The constructor compares the button's text with this exact word to tell whether a rebuild is
    // due, so the two must be changed together.
    QString text = QStringLiteral("Continue");
    ButtonStyle::Kind kind = ButtonStyle::Kind::primary;
    if (step == Step::welcome) text = QStringLiteral("Set up");
    if (step == Step::permissions && model_.center().grantedCount() == 0) {
        text = QStringLiteral("Skip for now");
        kind = ButtonStyle::Kind::secondary;
    }
    if (step == Step::finish) text = QStringLiteral("Start using Quorvant");
    auto* primary = new design::Button(text, kind, bar);
    primary->setObjectName(QStringLiteral("primary"));
    QObject::connect(primary, &QAbstractButton::clicked, this, [this] {
        // The step is read at the click. go(+1) does nothing on the last step, so finishing needs
        // a call of its own.
        if (model_.step() == Step::finish) {
            model_.finishOnboarding();
        } else {
            model_.go(+1);
        }
    });
    h->addWidget(primary, 0, Qt::AlignVCenter);
    primary_ = primary;
    c->addWidget(bar);
    return footer;
}

// ---- Window

OnboardingWindow::OnboardingWindow(std::unique_ptr<OnboardingModel> model)
    : QWidget(nullptr, Qt::Window), model_(std::move(model)) {
    setWindowTitle(QStringLiteral("Welcome to Quorvant"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new OnboardingView(*model_, this);
    layout->addWidget(view_);
    setFixedSize(600, 640);
    // Without a screen the window system picks the place. The size is fixed beforehand because
    // rect() is used here: on a free area of 1920 × 1040 at the origin the centres are (959, 519)
    // and (299, 319), which puts the window at (660, 200).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Members are destroyed before QWidget deletes its children, so left to itself the view would
// outlive model_. Deleting it here also takes it off the window's list of children, so it is not
// deleted twice.
OnboardingWindow::~OnboardingWindow() {
    // The view refers to the model: it goes first.
    delete view_;
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A close that was refused is not reported. onClose may be unset, and calling an empty
    // function would throw.
    if (event->isAccepted() && onClose) onClose();
}

}  // namespace quorvant::app
