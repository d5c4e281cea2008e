// The automation window with its real widgets, offscreen, over the running program's engines:
// the entry points, the three editors writing their stores at once, the module switches and
// what the program makes of them (a folder's watcher, the desktop's default browser).
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>
#include <sstream>

#include "AppTestSupport.hpp"
#include "BrowserTestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/automation/AutomationWindow.hpp"
#include "app/automation/Expander.hpp"
#include "app/automation/FolderActions.hpp"
#include "app/browser/BrowserRouter.hpp"
#include "app/design/Controls.hpp"
#include "core/store/Defaults.hpp"
#include "core/store/JsonStore.hpp"
#include "core/store/Modules.hpp"
#include "platform/browsers/Browsers.hpp"

using namespace quorvant;
using namespace quorvant::app;
using quorvant::testing::desktopHome;
using quorvant::testing::ScratchDir;
using quorvant::testing::settle;
using quorvant::testing::shot;
namespace fs = std::filesystem;

namespace {

// Reads the whole file through its stream buffer. A file that can't be opened yields an empty
// string, so a search in it fails the check instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The row's own controls of one class (the design controls have no meta-object of their own).
template <class T>
std::vector<T*> direct(QWidget* row) {
    // Collects the matches in the row's child order, which the tests rely on: in a snippet's row,
    // index 0 is the abbreviation field and index 1 the expansion field.
    std::vector<T*> out;
    // Only direct children count, so a control nested inside another control of the row is not
    // mistaken for one of the row's own.
    for (QWidget* w : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

// The running program on the test desktop, its stores and switches fresh.
struct Program {
    // The stores are wiped before the delegate exists, so what it loads at launch can't come from
    // an earlier test. A failed removal lands in ec and does not throw out of the constructor.
    Program() {
        desktopHome();
        quorvant::testing::ensureApp();
        std::error_code ec;
        fs::remove_all(JsonStore::directory(), ec);
        fs::remove_all(desktopHome().path() / "config" / "Quorvant", ec);
        // The desktop keeps its default applications in mimeapps.list, so a default browser set by
        // another test must not be found here.
        fs::remove(desktopHome().path() / "config" / "mimeapps.list", ec);
        delegate = std::make_unique<AppDelegate>();
        delegate->launch();
    }
    // A window of its own over the program's engines, with the folder dialog answered.
    std::unique_ptr<AutomationWindow> window(std::optional<QString> folder,
                                             BrowserRouter* router = nullptr) {
        // The sinks point at the delegate's own engines, so a change made in this window can be
        // checked through p.delegate. They also capture this Program, so the window has to be
        // destroyed first; the tests get that by declaring it after p. A folder of nullopt plays
        // the cancelled dialog, and a null router means the program's own.
        return std::make_unique<AutomationWindow>(
            AutomationSinks{.expander = delegate->expander(),
                            .folders = delegate->folderActions(),
                            .router = router ? router : delegate->browserRouter(),
                            .defaults = &delegate->defaults(),
                            .modulesChanged = [this] { delegate->applyModules(); },
                            .openFolder = [this](const QString& f) { openedFolders << f; },
                            .chooseFolder = [folder](QWidget*) { return folder; }});
    }
    // Filled by the openFolder sink in place of showing the folder on the desktop.
    QStringList openedFolders;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

TEST(AutomationWindow, OpensOnSnippetsFromEveryEntryAndWritesEachKeystroke) {
    Program p;
    p.delegate->handleArguments({QStringLiteral("--automation")});
    // Kept to compare with later: each further entry has to bring back this same window, not make
    // a second one.
    AutomationWindow* window = p.delegate->automationWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->window()->size(), QSize(660, 480));
    AutomationView* view = window->view();
    EXPECT_EQ(view->tab(), AutomationTab::snippets);
    ASSERT_EQ(view->tabButtons().size(), 3u);
    // The selected tab's button is drawn as secondary and an unselected one as ghost, so the kind
    // tells which tab is marked.
    EXPECT_EQ(view->tabButtons()[0]->kind(), design::ButtonStyle::Kind::secondary);
    EXPECT_EQ(view->tabButtons()[1]->kind(), design::ButtonStyle::Kind::ghost);
    EXPECT_EQ(view->tabButtons()[2]->text(), QStringLiteral("Browser"));
    // Counted from the engine and not written as a number, so the set of default snippets can
    // change without touching this test.
    const std::size_t builtIn = p.delegate->expander()->snippets().size();
    EXPECT_EQ(view->rows().size(), builtIn);
    shot(window->window(), QStringLiteral("automation-snippets"));

    // "Add snippet": a last row with ";" and an empty expansion, stored at once.
    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add snippet"));
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(view->rows().size(), builtIn + 1);
    // Taken from the rows as they are after the click, since the new row did not exist before it.
    auto fields = direct<design::Field>(view->rows().back());
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->text(), QStringLiteral(";"));
    EXPECT_EQ(fields[1]->text(), QString());
    const fs::path store = *JsonStore::file("snippets");
    // The raw text is searched, spaces around the colon included, so a change in the JSON layout
    // fails here even if the data is right.
    EXPECT_NE(readFile(store).find("\"abbreviation\" : \";\""), std::string::npos)
        << readFile(store);
    // Every keystroke rewrites the file.
    QTest::keyClicks(fields[0]->line(), QStringLiteral("hi"));
    // Grows with the keys: "H", "He", "Hel" and so on. The closing quote in the searched text
    // makes each step exact: after the second key the file must hold "He", and a file still
    // holding "H" fails.
    std::string typed;
    for (QChar c : QStringLiteral("Hello")) {
        QTest::keyClick(fields[1]->line(), c.toLatin1());
        typed += c.toLatin1();
        EXPECT_NE(readFile(store).find("\"expansion\" : \"" + typed + "\""), std::string::npos)
            << typed;
    }
    // The field already held ";" and the keys were added after it, which gives ";hi". The engine
    // has the new value as well as the file.
    EXPECT_EQ(p.delegate->expander()->snippets().back().abbreviation, ";hi");

    // Removing a row in the middle keeps the others in order.
    std::vector<Uuid> ids;
    // Compared by id, because ids tell rows apart even when two snippets have the same text.
    for (const auto& s : p.delegate->expander()->snippets()) ids.push_back(s.id);
    // The first symbol button in a snippet's row removes it. Row 1 is the second snippet, so there
    // are neighbours on both sides whose order could go wrong.
    auto* remove = direct<RowSymbolButton>(view->rows()[1]).front();
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    // The same index is erased from the expected list, so both the removal and the order of the
    // rest are checked by one comparison.
    ids.erase(ids.begin() + 1);
    std::vector<Uuid> after;
    for (const auto& s : p.delegate->expander()->snippets()) after.push_back(s.id);
    EXPECT_EQ(after, ids);
    EXPECT_EQ(view->rows().size(), ids.size());

    // Left on Browser, the tray row brings the same window back on Snippets; so does the link.
    QTest::mouseClick(view->tabButtons()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(window->view()->tab(), AutomationTab::browser);
    // Closing must only hide the window: the pointer is used again below and has to be the one the
    // delegate still returns.
    window->window()->close();
    ASSERT_TRUE(p.delegate->perform("openAutomation"));
    EXPECT_EQ(p.delegate->automationWindow(), window);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->view()->tab(), AutomationTab::snippets);
    // Moves away from Snippets first; otherwise the check after the link would pass even if the
    // link did not change the tab.
    QTest::mouseClick(window->view()->tabButtons()[1], Qt::LeftButton);
    p.delegate->handleArguments({QStringLiteral("quorvant://automation")});
    EXPECT_EQ(window->view()->tab(), AutomationTab::snippets);
}

TEST(AutomationWindow, AddingAFolderWatchesItAndItsSwitchStopsTheWatcher) {
    Program p;
    ScratchDir downloads;
    // The sink only holds the path as text, so the folder may be created on the next line. It has
    // to exist by the time the add button is clicked, or there would be nothing to watch.
    auto window = p.window(QString::fromStdString((downloads.path() / "Downloads").string()));
    fs::create_directories(downloads.path() / "Downloads");
    window->show(AutomationTab::folders);
    AutomationView* view = window->view();
    // Present only while the list has no rows; after the first folder is added it is null.
    ASSERT_TRUE(view->emptyText());
    EXPECT_EQ(
        static_cast<QLabel*>(view->emptyText())->text(),
        QStringLiteral("No folders yet. Try Downloads with \u201CConvert images: PNG\u201D."));
    // The module switch writes its flag and the program starts folder actions.
    QTest::mouseClick(view->moduleSwitch(), Qt::LeftButton);
    // Asked of a Defaults made on the spot, not the delegate's own, so the flag is not just a
    // value held in that one object.
    EXPECT_TRUE(isOn(Defaults(), Module::folderActions));
    // Reached through the modulesChanged sink, which calls applyModules on the delegate.
    EXPECT_TRUE(p.delegate->folderActions()->running());
    EXPECT_TRUE(view->moduleSwitch()->isOn());

    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add folder\u2026"));
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view->emptyText());
    ASSERT_EQ(view->rows().size(), 1u);
    // A copy, not a reference: the rule's id and folder are still needed after the row's switch
    // has replaced the stored rules.
    const FolderRule rule = p.delegate->folderActions()->rules().front();
    EXPECT_EQ(rule.command, "imgconvert.png");
    EXPECT_TRUE(rule.enabled);
    // The module is already on, so adding the rule is enough to start its watcher, with no restart
    // of folder actions.
    EXPECT_TRUE(p.delegate->folderActions()->watching(rule.id));
    QWidget* row = view->rows().front();
    auto pickers = direct<design::Picker>(row);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]->selection(), QStringLiteral("imgconvert.png"));
    // The row shows the folder's last path component, "Downloads", and not the whole path under
    // the scratch directory.
    bool named = false;
    for (QLabel* l : direct<QLabel>(row)) named = named || l->text() == QStringLiteral("Downloads");
    EXPECT_TRUE(named);
    shot(window->window(), QStringLiteral("automation-folders"));

    // The open button shows the folder; the row's switch drops the watcher and is stored.
    direct<RowSymbolButton>(row).front()->onClick();
    // The count is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(p.openedFolders.size(), 1);
    EXPECT_EQ(fs::path(p.openedFolders.front().toStdString()), rule.folderURL());
    // This is the switch inside the row, which turns off one rule; the module switch above the
    // list stays on.
    auto* enabled = direct<design::Toggle>(row).front();
    QTest::mouseClick(enabled, Qt::LeftButton);
    EXPECT_FALSE(p.delegate->folderActions()->watching(rule.id));
    // Read back from the store, so the change is known to be on disk and not just in the engine.
    const auto stored = JsonStore::loadList<FolderRule>("folder-actions");
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_FALSE(stored->front().enabled);

    // A cancelled dialog adds nothing.
    auto cancelled = p.window(std::nullopt);
    // A second window over the same engines, so the one rule added through the first window is
    // still there, switched off.
    cancelled->show(AutomationTab::folders);
    QTest::mouseClick(cancelled->view()->addButton(), Qt::LeftButton);
    // Still 1: the earlier rule remains and the cancelled dialog added none.
    EXPECT_EQ(p.delegate->folderActions()->rules().size(), 1u);
}

TEST(AutomationWindow, BrowserRulesAndTheSwitchThatMakesThisProgramTheDefaultBrowser) {
    Program p;
    auto window = p.window(std::nullopt);
    window->show(AutomationTab::browser);
    AutomationView* view = window->view();
    EXPECT_TRUE(view->rows().empty());
    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add rule"));
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    // A new rule starts with the first listed browser and an empty host, to be filled in by the
    // user.
    const auto first = p.delegate->browserRouter()->browsers().front();
    ASSERT_EQ(p.delegate->browserRouter()->rules().size(), 1u);
    EXPECT_EQ(p.delegate->browserRouter()->rules().front().bundleID, first.id);
    EXPECT_EQ(p.delegate->browserRouter()->rules().front().host, "");
    auto* host = direct<design::Field>(view->rows().front()).front();
    QTest::keyClicks(host->line(), QStringLiteral("example.org"));
    // Loaded from the store without any save step: typing in the host field is enough.
    EXPECT_EQ(JsonStore::loadList<BrowserRule>("browser-rules")->front().host, "example.org");
    shot(window->window(), QStringLiteral("automation-browser"));

    // The switch: this program handles web links, and turned off gives them back.
    QTest::mouseClick(view->moduleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(p.delegate->routerWasOn());
    // Both schemes are checked, since the desktop keeps a separate handler for http and for https.
    EXPECT_EQ(browsers::defaultFor("https"), std::optional<std::string>("quorvant.desktop"));
    EXPECT_EQ(browsers::defaultFor("http"), std::optional<std::string>("quorvant.desktop"));
    QTest::mouseClick(view->moduleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->moduleSwitch()->isOn());
    // None of the test desktop's browsers is Debian's own, so the links go to the first one
    // listed.
    EXPECT_EQ(browsers::defaultFor("https"), std::optional<std::string>(first.id));

    // With no browser found, a new rule names Debian's browser, shown by its name.
    BrowserRouter none(RouterSinks{.browsers = [] { return std::vector<browsers::Browser>{}; },
                                   .launch = {},
                                   .setDefault = {},
                                   .isOn = {},
                                   .toast = {},
                                   .folder = desktopHome().path() / "no-browsers",
                                   .ownId = "quorvant.desktop"});
    // The window keeps a pointer to this router, which is declared earlier and therefore outlives
    // it.
    auto bare = p.window(std::nullopt, &none);
    bare->show(AutomationTab::browser);
    QTest::mouseClick(bare->view()->addButton(), Qt::LeftButton);
    ASSERT_EQ(none.rules().size(), 1u);
    EXPECT_EQ(none.rules().front().bundleID, "firefox-esr.desktop");
    // The list of browsers is empty here, yet the picker must still select the rule's id;
    // otherwise a rule for a browser that is not installed would look blank.
    auto pickers = direct<design::Picker>(bare->view()->rows().front());
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]->selection(), QStringLiteral("firefox-esr.desktop"));
}

TEST(AutomationWindow, WebLinksHandedToTheProgramGoToTheRouter) {
    Program p;
    // The rule is for example.org and the link below for docs.example.org, so it matches as a
    // subdomain. With a rule in place the link goes straight to beta and no question opens.
    p.delegate->browserRouter()->setRules({BrowserRule("example.org", "beta.desktop")});
    p.delegate->handleArguments({QStringLiteral("https://docs.example.org/handed")});
    EXPECT_TRUE(desktopHome().received("beta", "https://docs.example.org/handed"));
    // The pointer itself is null: no panel was made, which is stronger than one being hidden.
    EXPECT_FALSE(p.delegate->browserRouter()->panel());
}
