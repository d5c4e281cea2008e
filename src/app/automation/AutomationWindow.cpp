/*
 * Builds the window in which snippets, watched folders and browser rules are switched on and
 * edited, one tab at a time. The view keeps no records of its own: rows are made from an engine's
 * list, and their controls write back through that engine's setter, finding the record again by
 * id. Changing tab, adding and removing rebuild the whole content from the engines, while an edit
 * inside a row asks for no rebuild, so the field being typed in stays. An engine missing from the
 * sinks leaves its tab with the switch and the add button but no rows. The window is made at the
 * first show and kept; the view inside it is new at each show.
 */
#include "app/automation/AutomationWindow.hpp"
#include "app/Present.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "app/automation/Expander.hpp"
#include "app/automation/FolderActions.hpp"
#include "app/browser/BrowserRouter.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/permissions/Parts.hpp"
#include "core/store/Defaults.hpp"
#include "core/store/Modules.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

// The pointers refer to string literals, so a copy may outlive the function that made it;
// moduleRow reads them as UTF-8.
struct ModuleText {
    Module module;
    const char* title;
    const char* detail;
};

// The browser case leaves the switch for the final return, so the function returns on every path
// and a value outside the enumeration would get the browser's text too.
ModuleText moduleOf(AutomationTab tab) {
    switch (tab) {
        case AutomationTab::snippets:
            // Typing is listened to and pasted through X11.
            return {Module::expander, "Expand snippets as you type",
                    "Needs an X11 session. Placeholders: {date} {time} {datetime} {iso} "
                    "{clipboard} {uuid}"};
        case AutomationTab::folders:
            return {Module::folderActions, "Run folder actions",
                    "New files in a watched folder go through the tool. Results land in a "
                    "Quorvant subfolder."};
        case AutomationTab::browser:
            break;
    }
    return {Module::browserRouter, "Ask which browser opens links",
            "Makes Quorvant the default browser. Rules below skip the question."};
}

// The order of the tab buttons, left to right.
constexpr AutomationTab kTabs[] = {AutomationTab::snippets, AutomationTab::folders,
                                   AutomationTab::browser};

// Hands back two things: the row as the result and its layout through the reference, so that the
// caller can fill it. The row belongs to `parent`, the layout to the row.
QWidget* rowWidget(QWidget* parent, QHBoxLayout*& layout) {
    auto* row = new QWidget(parent);
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return row;
}

// The folder as a directory's name: "/a/b/" gives "b".
QString folderName(const std::string& folder) {
    QString path = QString::fromStdString(folder);
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    // dirName takes what follows the last slash, which is why the trailing ones go first: "/a/b/"
    // becomes "/a/b", then "b". The loop leaves a lone "/" alone; its dirName is empty, so the
    // path itself is shown.
    const QString name = QDir(path).dirName();
    return name.isEmpty() ? path : name;
}

// One engine's list as the editors change it: read whole and written back whole, which stores it.
template <class T>
struct Records {
    // Gives a reference into the engine, so a lambda stored here must name its reference return
    // type. Without it the lambda would return a copy, and the reference would outlive that copy.
    std::function<const std::vector<T>&()> get;
    std::function<void(std::vector<T>)> set;

    // Changes the record with this id in place.
    template <class Change>
    void edit(const Uuid& id, Change change) const {
        // Works on a copy, because the setter is handed a whole new list while `get` still refers
        // to the engine's present one. An id that is no longer in the list changes nothing, yet
        // the list is still set.
        std::vector<T> list = get();
        for (T& record : list)
            if (record.id == id) change(record);
        set(std::move(list));
    }
    // Removes every record with this id; the others keep their order.
    void remove(const Uuid& id) const {
        std::vector<T> list = get();
        std::erase_if(list, [&](const T& record) { return record.id == id; });
        set(std::move(list));
    }
};

}  // namespace

// Used for the buttons of the tab bar; as in moduleOf, the browser is what remains after the
// switch.
QString tabTitle(AutomationTab tab) {
    switch (tab) {
        case AutomationTab::snippets:
            return QStringLiteral("Snippets");
        case AutomationTab::folders:
            return QStringLiteral("Folder actions");
        case AutomationTab::browser:
            break;
    }
    return QStringLiteral("Browser");
}

// Only a symbol is painted, so the name has to reach the person as tooltip and accessible name.
RowSymbolButton::RowSymbolButton(const QString& symbol, const QString& name, QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setToolTip(name);
}

// The colour is resolved at each paint, so a repaint after a change of palette picks up the new
// one.
void RowSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap pm = design::Symbols::render(symbol_.toStdString(),
                                               design::Palette::resolve(Token::gray900, this), 13);
    // Centres a 13 unit symbol: in the fixed 20 unit square the margin is (20 - 13) / 2.0 = 3.5 on
    // each side. The source is the pixmap's full pixel rectangle, so a pixmap of another pixel
    // size is scaled to fit.
    p.drawPixmap(QRectF((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13), pm, pm.rect());
}

// Acts on release and only inside the button, so dragging off it before letting go cancels the
// click.
void RowSymbolButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick) {
        // The handler may rebuild the list this button lives in.
        auto click = onClick;
        // Calling the copy keeps the handler's captures alive even if onClick is replaced or
        // destroyed meanwhile. No member is touched after the call.
        click();
    }
}

AutomationView::AutomationView(AutomationSinks sinks, AutomationTab tab, QWidget* parent)
    : QWidget(parent), sinks_(std::move(sinks)), tab_(tab) {
    setMinimumSize(620, 440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(16);
    // Comes last because rebuild takes the layout installed above from layout().
    rebuild();
}

// Rebuilds even when the tab is the current one, which reads the engine's list afresh.
void AutomationView::setTab(AutomationTab tab) {
    tab_ = tab;
    rebuild();
}

void AutomationView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), design::Palette::resolve(Token::background100, this));
}

// Replaces the tab bar and the content, then refills them for tab_. The fill methods only collect
// widgets in rows_ and emptyText_; placing them is done here, so the order of the steps matters.
void AutomationView::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The pressed button may be inside what is replaced: it goes once its event is over.
    for (QWidget* old : {tabBar_, content_}) {
        // Both are null at the first call, from the constructor.
        if (!old) continue;
        column->removeWidget(old);
        // Deletion waits for the event loop, so the old widget is hidden now or it would still
        // show among the new ones.
        old->hide();
        old->deleteLater();
    }
    // These point at children of the widgets just given up, so they are emptied before the new
    // ones are collected.
    tabButtons_.clear();
    rows_.clear();
    emptyText_ = nullptr;

    tabBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(tabBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    for (AutomationTab t : kTabs) {
        auto* button = new design::Button(
            tabTitle(t),
            t == tab_ ? design::ButtonStyle::Kind::secondary : design::ButtonStyle::Kind::ghost,
            tabBar_);
        // The click ends in a rebuild that retires this very button, which is why rebuild defers
        // deletion.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, t] { setTab(t); });
        tabButtons_.push_back(button);
        bar->addWidget(button);
    }
    bar->addStretch(1);
    column->addWidget(tabBar_);

    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(moduleRow(content_));

    auto* scroll = new QScrollArea(content_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    switch (tab_) {
        case AutomationTab::snippets:
            fillSnippets(list);
            break;
        case AutomationTab::folders:
            fillFolders(list);
            break;
        case AutomationTab::browser:
            fillBrowser(list);
            break;
    }
    // Rows appear in the order the fill method pushed them, which is the order of the engine's
    // list.
    for (QWidget* row : rows_) rows->addWidget(row);
    if (emptyText_) rows->addWidget(emptyText_);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    // setWidget turns the background fill on, so it is turned off after that call. With the
    // viewport's fill off as well, the background painted by the view shows through.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(scroll, 1);

    static const QString addTitles[] = {QStringLiteral("Add snippet"),
                                        QStringLiteral("Add folder\u2026"),
                                        QStringLiteral("Add rule")};
    // The tab's numeric value is the index, so the titles above must keep the order of the
    // enumeration: snippets, folders, browser.
    addButton_ = new design::Button(addTitles[static_cast<int>(tab_)],
                                    design::ButtonStyle::Kind::secondary, content_);
    QObject::connect(addButton_, &QAbstractButton::clicked, this, [this] { add(); });
    stack->addWidget(addButton_, 0, Qt::AlignLeft);
    column->addWidget(content_, 1);
}

// Makes the switch and the two lines of text for the current tab's module. Without stored defaults
// the switch starts off and toggling it stores nothing.
QWidget* AutomationView::moduleRow(QWidget* parent) {
    const ModuleText text = moduleOf(tab_);
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const Module module = text.module;
    moduleSwitch_ = new design::Toggle(sinks_.defaults && isOn(*sinks_.defaults, module), row);
    moduleSwitch_->onToggled = [this, module](bool on) {
        if (!sinks_.defaults) return;
        // The flag is stored before modulesChanged is called, so whoever reacts to that call
        // already reads the new value.
        setOn(*sinks_.defaults, module, on);
        if (sinks_.modulesChanged) sinks_.modulesChanged();
        // Drawn from the stored flag again, whatever the program made of the change.
        if (moduleSwitch_) {
            // The member is read again after modulesChanged, since that call may have led to a
            // rebuild and a new switch. Blocking signals keeps this correction from being
            // announced as another toggle.
            const QSignalBlocker quiet(moduleSwitch_);
            moduleSwitch_->setChecked(isOn(*sinks_.defaults, module));
        }
    };
    line->addWidget(moduleSwitch_, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(
        textLabel(row, QString::fromUtf8(text.title), Face::medium, 13, Token::gray1000));
    words->addWidget(
        textLabel(row, QString::fromUtf8(text.detail), Face::regular, 11, Token::gray900, true));
    line->addLayout(words, 1);
    return row;
}

// The record is removed first, because the rebuild reads the engine's list again. That rebuild
// also retires the button being pressed.
RowSymbolButton* AutomationView::removeButton(QWidget* row, std::function<void()> remove) {
    auto* button =
        new RowSymbolButton(QStringLiteral("minus.circle"), QStringLiteral("Remove"), row);
    button->onClick = [this, remove = std::move(remove)] {
        remove();
        rebuild();
    };
    return button;
}

void AutomationView::fillSnippets(QWidget* list) {
    Expander* expander = sinks_.expander;
    if (!expander) return;
    // Holds only the engine's pointer, and each handler below takes its own copy, so the handlers
    // work after this method returns. The engine has to outlive the view.
    const Records<Snippet> records{
        [expander]() -> const std::vector<Snippet>& { return expander->snippets(); },
        [expander](std::vector<Snippet> l) { expander->setSnippets(std::move(l)); }};
    for (const Snippet& snippet : expander->snippets()) {
        QHBoxLayout* line = nullptr;
        QWidget* row = rowWidget(list, line);
        // The handlers keep the id, not the reference or a position: an edit replaces the list the
        // reference points into, and a removal shifts positions.
        const Uuid id = snippet.id;
        auto* abbreviation = new design::Field(QStringLiteral(";abbr"), false, 120, row);
        // The text is set before onTextChanged is attached, so filling the field stores nothing.
        abbreviation->setText(QString::fromStdString(snippet.abbreviation));
        auto* expansion = new design::Field(QStringLiteral("Expands to"), false, std::nullopt, row);
        expansion->setText(QString::fromStdString(snippet.expansion));
        // Every keystroke stores the whole list.
        abbreviation->onTextChanged = [records, id](const QString& t) {
            records.edit(id, [&](Snippet& s) { s.abbreviation = t.toStdString(); });
        };
        expansion->onTextChanged = [records, id](const QString& t) {
            records.edit(id, [&](Snippet& s) { s.expansion = t.toStdString(); });
        };
        line->addWidget(abbreviation, 0, Qt::AlignVCenter);
        line->addWidget(expansion, 1, Qt::AlignVCenter);
        line->addWidget(removeButton(row, [records, id] { records.remove(id); }), 0,
                        Qt::AlignVCenter);
        rows_.push_back(row);
    }
}

void AutomationView::fillFolders(QWidget* list) {
    FolderActions* folders = sinks_.folders;
    if (!folders) return;
    std::vector<design::Picker::Option> commands;
    for (const Command& c : FolderActions::fileCommands())
        commands.push_back({QString::fromStdString(c.id()), QString::fromStdString(c.title())});
    // One provider serves all the rows.
    QFileIconProvider icons;
    const Records<FolderRule> records{
        [folders]() -> const std::vector<FolderRule>& { return folders->rules(); },
        [folders](std::vector<FolderRule> l) { folders->setRules(std::move(l)); }};
    for (const FolderRule& rule : folders->rules()) {
        QHBoxLayout* line = nullptr;
        QWidget* row = rowWidget(list, line);
        const Uuid id = rule.id;
        auto* enabled = new design::Toggle(rule.enabled, row);
        enabled->onToggled = [records, id](bool on) {
            records.edit(id, [&](FolderRule& r) { r.enabled = on; });
        };
        auto* icon = new QLabel(row);
        icon->setFixedSize(20, 20);
        // Asked for at the view's pixel ratio, so the icon has enough pixels on a dense screen: 20
        // units at ratio 2 are 40 pixels.
        icon->setPixmap(icons.icon(QFileInfo(QString::fromStdString(rule.folder)))
                            .pixmap(QSize(20, 20), devicePixelRatioF()));
        icon->setScaledContents(true);
        const QString name = folderName(rule.folder);
        auto* label = textLabel(row, name, Face::regular, 13, Token::gray1000);
        label->setFixedWidth(140);
        // Needs the label's own font metrics, hence the second setText once the label exists. A
        // long name loses its middle, keeping both ends, and the tooltip holds the full path.
        label->setText(label->fontMetrics().elidedText(name, Qt::ElideMiddle, 140));
        label->setToolTip(QString::fromStdString(rule.folder));
        auto* command = new design::Picker(commands, QString::fromStdString(rule.command), row);
        command->onSelectionChanged = [records, id](const QString& c) {
            records.edit(id, [&](FolderRule& r) { r.command = c.toStdString(); });
        };
        auto* open =
            new RowSymbolButton(QStringLiteral("folder"), QStringLiteral("Show in Files"), row);
        // Taken as a string when the row is built, so the handler does not depend on the rule
        // still being in the list.
        const QString path = QString::fromStdString(rule.folderURL().string());
        open->onClick = [this, path] {
            if (sinks_.openFolder) {
                sinks_.openFolder(path);
            } else {
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            }
        };
        line->addWidget(enabled, 0, Qt::AlignVCenter);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(command, 1, Qt::AlignVCenter);
        line->addWidget(open, 0, Qt::AlignVCenter);
        line->addWidget(removeButton(row, [records, id] { records.remove(id); }), 0,
                        Qt::AlignVCenter);
        rows_.push_back(row);
    }
    // Asks the engine's list, so the hint appears only when there is a folder engine and it has no
    // rules.
    if (folders->rules().empty()) {
        emptyText_ = textLabel(list,
                               QStringLiteral("No folders yet. Try Downloads with \u201C"
                                              "Convert images: PNG\u201D."),
                               Face::regular, 13, Token::gray900, true);
    }
}

void AutomationView::fillBrowser(QWidget* list) {
    BrowserRouter* router = sinks_.router;
    if (!router) return;
    std::vector<design::Picker::Option> installed;
    for (const auto& b : router->browsers())
        installed.push_back({QString::fromStdString(b.id), QString::fromStdString(b.name)});
    const Records<BrowserRule> records{
        [router]() -> const std::vector<BrowserRule>& { return router->rules(); },
        [router](std::vector<BrowserRule> l) { router->setRules(std::move(l)); }};
    for (const BrowserRule& rule : router->rules()) {
        QHBoxLayout* line = nullptr;
        QWidget* row = rowWidget(list, line);
        const Uuid id = rule.id;
        auto* host = new design::Field(QStringLiteral("example.com"), false, 200, row);
        host->setText(QString::fromStdString(rule.host));
        host->onTextChanged = [records, id](const QString& t) {
            records.edit(id, [&](BrowserRule& r) { r.host = t.toStdString(); });
        };
        // A rule naming a browser that is not installed shows that name rather than another's.
        std::vector<design::Picker::Option> options = installed;
        // The options are copied for each row, so an added one stays in that row. With "a" and "b"
        // installed and a rule naming "x", this row offers a, b and x, the last labelled with its
        // id.
        const QString named = QString::fromStdString(rule.bundleID);
        if (std::none_of(options.begin(), options.end(),
                         [&](const design::Picker::Option& o) { return o.id == named; }))
            options.push_back({named, named});
        auto* browser = new design::Picker(options, named, row);
        browser->onSelectionChanged = [records, id](const QString& b) {
            records.edit(id, [&](BrowserRule& r) { r.bundleID = b.toStdString(); });
        };
        line->addWidget(host, 0, Qt::AlignVCenter);
        line->addWidget(browser, 1, Qt::AlignVCenter);
        line->addWidget(removeButton(row, [records, id] { records.remove(id); }), 0,
                        Qt::AlignVCenter);
        rows_.push_back(row);
    }
}

// Appends one record to a copy of the tab's list, sets the list and rebuilds so that the new row
// appears. A missing engine or a cancelled folder choice returns early, leaving list and widgets
// as they were.
void AutomationView::add() {
    switch (tab_) {
        case AutomationTab::snippets: {
            if (!sinks_.expander) return;
            std::vector<Snippet> snippets = sinks_.expander->snippets();
            // Starts with the semicolon that the field's placeholder also shows, and with an empty
            // expansion, both to be completed in the new row.
            snippets.emplace_back(";", "");
            sinks_.expander->setSnippets(std::move(snippets));
            break;
        }
        case AutomationTab::folders: {
            if (!sinks_.folders) return;
            std::optional<QString> chosen;
            if (sinks_.chooseFolder) {
                chosen = sinks_.chooseFolder(window());
            } else {
                const QString dir = QFileDialog::getExistingDirectory(window());
                // The dialog returns an empty string when cancelled, which leaves `chosen` unset.
                if (!dir.isEmpty()) chosen = dir;
            }
            if (!chosen || chosen->isEmpty()) return;
            std::vector<FolderRule> rules = sinks_.folders->rules();
            // A new rule needs some command, so it starts with this id; the row's picker changes
            // it.
            rules.push_back(FolderRule(chosen->toStdString(), "imgconvert.png"));
            sinks_.folders->setRules(std::move(rules));
            break;
        }
        case AutomationTab::browser: {
            if (!sinks_.router) return;
            const auto installed = sinks_.router->browsers();
            std::vector<BrowserRule> rules = sinks_.router->rules();
            // The host starts empty, to be typed in the row. The browser is the first one the
            // router lists, or the system browser's constant when it lists none.
            rules.emplace_back("", installed.empty() ? std::string(BrowserRouter::kSystemBrowser)
                                                     : installed.front().id);
            sinks_.router->setRules(std::move(rules));
            break;
        }
    }
    rebuild();
}

AutomationWindow::AutomationWindow(AutomationSinks sinks) : sinks_(std::move(sinks)) {}

AutomationWindow::~AutomationWindow() = default;

void AutomationWindow::show(AutomationTab tab) {
    // The window is made once and kept, so later calls do not resize or centre it again.
    if (!window_) {
        window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
        window_->setWindowTitle(QStringLiteral("Automation"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window_->resize(660, 480);
        // Subtracts the window's own centre from the screen's. On a free area of 1920 by 1080 at
        // the origin that is (959, 539) - (329, 239), so the corner goes to (630, 300). Without a
        // primary screen the placement is left to the system.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    // A new view each time: the window opens on the asked tab whatever it showed before.
    if (view_) {
        window_->layout()->removeWidget(view_);
        view_->hide();
        // Deferred for the same reason as in rebuild: the call may come from a handler inside the
        // old view.
        view_->deleteLater();
    }
    // The window owns the view as its child; view_ only remembers which one to replace next time.
    view_ = new AutomationView(sinks_, tab, window_.get());
    window_->layout()->addWidget(view_);
    bringToFront(*window_);
}

}  // namespace quorvant::app
