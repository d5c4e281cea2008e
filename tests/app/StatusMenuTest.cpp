// The tray menu: its rows for the actions the program has, their order, and the login toggle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/LoginItem.hpp"
#include "app/StatusMenu.hpp"
#include "app/Toast.hpp"
#include "app/shelf/ShelfController.hpp"
#include "app/toolbox/ToolboxWindow.hpp"
#include "core/store/Defaults.hpp"
#include "core/store/Modules.hpp"
#include "tools/computer/Caffeine.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

// One line per row: "title [shortcut] {flags}", submenus indented.
void describe(const std::vector<MenuEntry>& rows, std::ostringstream& out, int depth = 0) {
    // Each case ends in continue, which moves on to the next row of this loop. Submenu rows
    // recurse into the same stream, so children land straight under their parent, two spaces
    // further in: depth 1 gives "  5 minutes".
    for (const auto& r : rows) {
        out << std::string(depth * 2, ' ');
        switch (r.kind) {
            case MenuEntry::Kind::separator:
                out << "---\n";
                continue;
            case MenuEntry::Kind::info:
                // An info row with an empty title comes out as "()", which is what the tests that
                // leave versionRow unset expect at the end of Settings.
                out << "(" << r.title.toStdString() << ")\n";
                continue;
            case MenuEntry::Kind::submenu:
                out << r.title.toStdString() << " >\n";
                describe(r.children, out, depth + 1);
                continue;
            case MenuEntry::Kind::action:
                out << r.title.toStdString();
                if (!r.shortcut.isEmpty()) out << " [" << r.shortcut.toStdString() << "]";
                // A row that can't be checked prints no flag at all, so an expected "{off}" proves
                // two things: the row is checkable, and it is unchecked.
                if (r.checkable) out << (r.checked ? " {on}" : " {off}");
                out << "\n";
        }
    }
}

// Turns a state into one string by way of buildStatusMenu, so a single comparison covers titles,
// order, nesting, separators, shortcuts and check marks. It works on MenuEntry values rather than
// a QMenu, and the tests built on it do without ensureApp.
std::string describe(const StatusMenuState& state) {
    std::ostringstream out;
    describe(buildStatusMenu(state), out);
    return out.str();
}

TEST(StatusMenuTest, OnlyRowsWithWorkingActionsAndNoStraySeparators) {
    StatusMenuState state;
    // The action names decide which rows exist. With these two, Settings holds the login toggle
    // and the version, and one separator parts them.
    state.actions = {"terminate", "toggleLogin"};
    state.versionRow = QStringLiteral("Quorvant dev \u00B7 Intel");
    EXPECT_EQ(describe(state),
              "Settings >\n"
              "  Open at login {off}\n"
              "  ---\n"
              "  (Quorvant dev \u00B7 Intel)\n"
              "---\n"
              "Quit Quorvant [Ctrl+Q]\n");
    // Without "toggleLogin" among the actions, loginEnabled alone must not bring the row back, and
    // the separator under it has to go too, or Settings would open with a stray line.
    state.loginEnabled = true;
    state.actions = {"terminate"};
    EXPECT_EQ(describe(state),
              "Settings >\n  (Quorvant dev \u00B7 Intel)\n---\nQuit Quorvant [Ctrl+Q]\n");
}

TEST(StatusMenuTest, EveryRowInItsPlaceOnceItsWindowExists) {
    StatusMenuState state;
    // The order in which names are added has no bearing on the menu: "toggleAwake" goes in after
    // "terminate", yet its row is expected right below the toolbox group. "openClipboard" is left
    // out on purpose of the list, so the clipboard shows up just as a module switch under
    // Settings.
    state.actions = {"openPalette",     "openToolbox",    "captureAnnotate", "screenOCR",
                     "openRecorder",    "openShelf",      "openCalendar",    "openPDFEditor",
                     "openScanner",     "pickColor",      "screenOff",       "openAutomation",
                     "openPermissions", "openOnboarding", "toggleLogin",     "terminate"};
    // The std::string around the prefix is needed, as two plain character pointers can't be joined
    // with +.
    for (const char* module : {"clipboard", "cpuMeter", "windowKeys", "shelfShake", "expander",
                               "reverseScroll", "menuBarHider", "folderActions", "browserRouter"})
        state.actions.insert(std::string("toggleModule.") + module);
    state.actions.insert("toggleAwake");
    // The suffix is a number of minutes, shown in hours from 60 on: "120" becomes "2 hours" and
    // "300" becomes "5 hours". "0" stands for the row without an end, "Indefinitely".
    for (const char* minutes : {"0", "30", "60", "120", "300"})
        state.actions.insert(std::string("awakeFor.") + minutes);
    // Eight tags, but seven rows are expected under Timer. The positive ones are minutes, "-1" is
    // the Pomodoro and "-2" the stopwatch; "-3" belongs to "Cancel all", which has no row while
    // state.timers is empty and no stopwatch runs.
    for (const char* tag : {"5", "10", "15", "30", "60", "-1", "-2", "-3"})
        state.actions.insert(std::string("startTimer.") + tag);
    // Two of the nine modules are on, so exactly those two rows must read {on}. This catches a
    // check mark tied to the wrong module.
    state.modulesOn = {"windowKeys", "browserRouter"};
    state.loginEnabled = true;
    state.versionRow = QStringLiteral("Quorvant 1.2 \u00B7 ARM");
    EXPECT_EQ(describe(state),
              "Search tools\u2026 [Ctrl+Shift+Space]\n"
              "Open toolbox [Ctrl+T]\n"
              "---\n"
              "Keep awake {off}\n"
              "Keep awake for >\n"
              "  Indefinitely\n"
              "  30 minutes\n"
              "  1 hour\n"
              "  2 hours\n"
              "  5 hours\n"
              "Timer >\n"
              "  5 minutes\n"
              "  10 minutes\n"
              "  15 minutes\n"
              "  30 minutes\n"
              "  1 hour\n"
              "  Pomodoro 25 / 5\n"
              "  Start stopwatch\n"
              "Capture and annotate [Ctrl+Alt+Shift+3]\n"
              "Text from screen [Ctrl+Alt+Shift+2]\n"
              "Record\u2026\n"
              "Drop shelf\n"
              "Calendar and world clock\n"
              "Edit a PDF\u2026\n"
              "Scan\u2026\n"
              "Pick color\n"
              "Turn screen off\n"
              "Snippets, folder actions, browser\u2026\n"
              "---\n"
              "Settings >\n"
              "  Clipboard history  Ctrl+Alt+V {off}\n"
              "  CPU and memory in the tray {off}\n"
              "  Window shortcuts  Ctrl+Alt arrows {on}\n"
              "  Shake while dragging files for shelf {off}\n"
              "  Text expander snippets {off}\n"
              "  Reverse scroll for mouse only {off}\n"
              "  Hide tray icons {off}\n"
              "  Folder actions {off}\n"
              "  Choose browser for each link {on}\n"
              "  ---\n"
              "  Permissions\u2026\n"
              "  Show welcome tour\u2026\n"
              "  Open at login {on}\n"
              "  ---\n"
              "  (Quorvant 1.2 \u00B7 ARM)\n"
              "---\n"
              "Quit Quorvant [Ctrl+Q]\n");
}

TEST(StatusMenuTest, KeepAwakeAndTimerRowsFollowTheirState) {
    StatusMenuState state;
    // Without any "awakeFor." action the "Keep awake for" submenu has to vanish, and without
    // "terminate" the quit row goes along with the separator above it.
    state.actions = {"toggleAwake", "startTimer.5", "startTimer.-2", "startTimer.-3"};
    state.awakeOn = true;
    state.stopwatchRunning = true;
    // Each timer becomes an info row of name and time left. The Timer title itself also carries a
    // time, 4:59, which here is both the first entry's and the shortest one left.
    state.timers = {{QStringLiteral("5-minute timer"), QStringLiteral("4:59")},
                    {QStringLiteral("Focus"), QStringLiteral("24:00")}};
    EXPECT_EQ(describe(state),
              "Keep awake \u2014 on {on}\n"
              "Timer \u2014 4:59 >\n"
              "  5 minutes\n"
              "  Stop stopwatch\n"
              "  ---\n"
              "  (5-minute timer \u2014 4:59)\n"
              "  (Focus \u2014 24:00)\n"
              "  Cancel all\n"
              "---\n"
              "Settings >\n"
              "  ()\n");
}

TEST(StatusMenuTest, ClipboardHistoryRowOnlyWhileItsModuleIsOn) {
    StatusMenuState state;
    // The "openClipboard" action is there from the start, yet it isn't enough: the row also waits
    // for clipboardOn. The actions stay the same in both halves, so the flag alone makes the
    // difference.
    state.actions = {"openPalette", "openToolbox", "openClipboard", "terminate"};
    EXPECT_EQ(describe(state),
              "Search tools\u2026 [Ctrl+Shift+Space]\n"
              "Open toolbox [Ctrl+T]\n"
              "---\n"
              "Settings >\n"
              "  ()\n"
              "---\n"
              "Quit Quorvant [Ctrl+Q]\n");
    state.clipboardOn = true;
    EXPECT_EQ(describe(state),
              "Search tools\u2026 [Ctrl+Shift+Space]\n"
              "Open toolbox [Ctrl+T]\n"
              "Clipboard history [Ctrl+Alt+V]\n"
              "---\n"
              "Settings >\n"
              "  ()\n"
              "---\n"
              "Quit Quorvant [Ctrl+Q]\n");
}

TEST(StatusMenuTest, TrayMenuIsRebuiltOnOpeningAndTogglesTheLoginEntry) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    // Declared after the folder and the variable, so it is destroyed before them and spends its
    // whole life on the scratch configuration.
    AppDelegate delegate;
    delegate.launch();
    QMenu* menu = delegate.statusMenu();
    ASSERT_NE(menu, nullptr);
    // Emitting the signal by hand rebuilds the rows as a real opening would, without putting a
    // window on screen.
    emit menu->aboutToShow();
    QStringList titles;
    // Separators have no text, so they appear as the empty strings in the expected list.
    for (QAction* a : menu->actions()) titles << a->text();
    // The rows of the windows built so far show now that they have actions.
    EXPECT_EQ(titles, (QStringList{"Search tools\u2026",
                                   "Open toolbox",
                                   "",
                                   "Keep awake",
                                   "Keep awake for",
                                   "Timer",
                                   "Capture and annotate",
                                   "Text from screen",
                                   "Record\u2026",
                                   "Drop shelf",
                                   "Calendar and world clock",
                                   "Edit a PDF\u2026",
                                   "Scan\u2026",
                                   "Pick color",
                                   "Turn screen off",
                                   "Snippets, folder actions, browser\u2026",
                                   "",
                                   "Settings",
                                   "",
                                   "Quit Quorvant"}));
    QAction* quit = menu->actions().last();
    EXPECT_EQ(quit->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Q"));
    // Looked up again after each rebuild, because an opening makes new rows and a submenu pointer
    // from before it must not be used. The cast on the null return gives both returns the same
    // type, which the lambda needs.
    const auto settingsMenu = [menu] {
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Settings")) return a->menu();
        return static_cast<QMenu*>(nullptr);
    };
    QMenu* settings = settingsMenu();
    ASSERT_NE(settings, nullptr);
    // The row by its title: the permissions and tour rows come before it.
    const auto loginRow = [](QMenu* m) {
        // Falls back to the first row instead of null, so a missing login row shows up as a failed
        // text check below and not as a crash.
        for (QAction* a : m->actions())
            if (a->text() == QStringLiteral("Open at login")) return a;
        return m->actions().first();
    };
    QAction* login = loginRow(settings);
    QAction* version = settings->actions().last();
    EXPECT_EQ(login->text(), QStringLiteral("Open at login"));
    EXPECT_FALSE(login->isChecked());
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Quorvant dev \u00B7 ")));
    EXPECT_FALSE(version->isEnabled());

    login->trigger();
    const auto entry = config.path() / "autostart" / "quorvant.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The leading newline ties the match to the start of a line, so a key that merely ends in
    // "Exec=" wouldn't count. The quote after it shows that the program path was written quoted.
    EXPECT_NE(text.find("\nExec=\""), std::string::npos);
    EXPECT_TRUE(LoginItem::isEnabled());

    emit menu->aboutToShow();  // fresh rows, fresh check mark
    settings = settingsMenu();
    EXPECT_TRUE(loginRow(settings)->isChecked());
    // Switching off removes the desktop entry altogether; a file left behind with a changed
    // content would fail the next check.
    loginRow(settings)->trigger();
    EXPECT_FALSE(std::filesystem::exists(entry));

    // A module's row switches it, and the next opening shows its check mark.
    const auto row = [](QMenu* m, const QString& title) -> QAction* {
        // Unlike loginRow this gives null for a missing title, so its callers assert on the result
        // before using it.
        for (QAction* a : m->actions())
            if (a->text() == title) return a;
        return nullptr;
    };
    QAction* folders = row(settings, QStringLiteral("Folder actions"));
    ASSERT_NE(folders, nullptr);
    EXPECT_FALSE(folders->isChecked());
    folders->trigger();
    // Read through a separate Defaults object, so the switch must have reached the store and not
    // just the menu's check mark.
    EXPECT_TRUE(isOn(Defaults(), Module::folderActions));
    emit menu->aboutToShow();
    settings = settingsMenu();
    ASSERT_NE(row(settings, QStringLiteral("Folder actions")), nullptr);
    EXPECT_TRUE(row(settings, QStringLiteral("Folder actions"))->isChecked());
}

// Keep-awake without the machine's sleep lock: the fake only counts what is held.
struct CountingPower : Caffeine::Power {
    // Creates minus releases: 1 while one lock is held, 0 once everything taken has been given
    // back. A release too many would show as a negative number.
    int held = 0;
    std::optional<std::uint64_t> create(bool) override {
        ++held;
        return 1;
    }
    void release(std::uint64_t) override { --held; }
};

QAction* rowTitled(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

TEST(StatusMenuTest, KeepAwakeRowsDriveTheControllerAndShowItsState) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    auto power = std::make_unique<CountingPower>();
    // Ownership moves into the controller on the next line, so this plain pointer is kept for
    // reading the count. It is valid as long as caffeine lives.
    CountingPower* held = power.get();
    // The clock stands still at 1000 seconds, which makes end times exact. The controller is
    // declared before the delegate that is given its address, so it outlives it.
    Caffeine caffeine(std::move(power), [] { return 1000.0; });
    AppDelegate delegate;
    delegate.setKeepAwake(&caffeine);
    delegate.launch();
    QMenu* menu = delegate.statusMenu();
    emit menu->aboutToShow();
    QAction* awake = rowTitled(menu, QStringLiteral("Keep awake"));
    ASSERT_NE(awake, nullptr);
    EXPECT_TRUE(awake->isCheckable());
    EXPECT_FALSE(awake->isChecked());
    awake->trigger();
    EXPECT_TRUE(caffeine.isOn());
    EXPECT_FALSE(caffeine.until().has_value());
    EXPECT_EQ(held->held, 1);

    emit menu->aboutToShow();
    awake = rowTitled(menu, QStringLiteral("Keep awake \u2014 on"));
    ASSERT_NE(awake, nullptr);
    EXPECT_TRUE(awake->isChecked());
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The macro names a picture file; the shots go to a "screens" folder beside it, so
    // "/out/gallery.png" would lead to "/out/screens".
    const auto shot = std::filesystem::path(QUORVANT_GALLERY_PNG).parent_path() / "screens";
    std::filesystem::create_directories(shot);
    menu->grab().save(QString::fromStdString((shot / "status-menu-awake.png").string()));
    // Fetched after the popup, since showing the menu rebuilds its rows and would leave an earlier
    // pointer behind.
    QMenu* timer = rowTitled(menu, QStringLiteral("Timer"))->menu();
    ASSERT_NE(timer, nullptr);
    timer->popup(QPoint(300, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(timer));
    timer->grab().save(QString::fromStdString((shot / "status-menu-timer.png").string()));
    timer->hide();
    menu->hide();
    // Opening rebuilt the rows: the row is taken afresh.
    emit menu->aboutToShow();
    awake = rowTitled(menu, QStringLiteral("Keep awake \u2014 on"));
    ASSERT_NE(awake, nullptr);
    awake->trigger();
    EXPECT_FALSE(caffeine.isOn());
    EXPECT_EQ(held->held, 0);

    // "Keep awake for" → "1 hour" ends by itself an hour on.
    emit menu->aboutToShow();
    QMenu* awakeFor = rowTitled(menu, QStringLiteral("Keep awake for"))->menu();
    ASSERT_NE(awakeFor, nullptr);
    // One hour is 60 × 60 = 3600 seconds, so with the clock at 1000 the end must be 4600.
    rowTitled(awakeFor, QStringLiteral("1 hour"))->trigger();
    EXPECT_TRUE(caffeine.isOn());
    ASSERT_TRUE(caffeine.until().has_value());
    EXPECT_DOUBLE_EQ(*caffeine.until(), 1000.0 + 3600);
    caffeine.stop();
}

TEST(StatusMenuTest, QuickScreenActionsCopyTheirText) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    std::vector<std::string> asked;
    // Stands in for the real capture and notes the mode it was asked for: "pickColor" must arrive
    // as "color" and "screenOCR" as "ocr".
    delegate.screenAction = [&asked](const std::string& mode) -> std::optional<std::string> {
        asked.push_back(mode);
        if (mode == "color") return "#1A2B3C";
        // Six characters: C, a, f, é, a space and the emoji. The same text is 7 UTF-16 units and
        // 10 UTF-8 bytes, so counting either of those would give a different toast.
        return "Caf\u00e9 \U0001F600";
    };
    ASSERT_TRUE(delegate.perform("pickColor"));
    EXPECT_TRUE(
        QTest::qWaitFor([] { return Toast::message() == QStringLiteral("Copied #1A2B3C"); }, 5000))
        << Toast::message().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#1A2B3C"));
    ASSERT_TRUE(delegate.perform("screenOCR"));
    // Characters, not UTF-16 units: the emoji is one.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return Toast::message() == QStringLiteral("Copied 6 characters"); }, 5000))
        << Toast::message().toStdString();
    EXPECT_EQ(asked, (std::vector<std::string>{"color", "ocr"}));
    // A cancelled capture says nothing and leaves the clipboard alone.
    delegate.screenAction = [](const std::string&) -> std::optional<std::string> {
        throw std::runtime_error("Cancelled.");
    };
    // A marker: if the cancelled action showed any message, this text would be replaced. Nothing
    // signals that a toast did not come, hence the fixed wait below.
    Toast::show(QStringLiteral("before"));
    ASSERT_TRUE(delegate.perform("pickColor"));
    QTest::qWait(200);
    EXPECT_EQ(Toast::message(), QStringLiteral("before"));
}

TEST(StatusMenuTest, EveryWayInBringsAMinimisedWindowBack) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    delegate.launch();
    delegate.showToolbox();
    QWidget* toolbox = delegate.toolboxWindow();
    ASSERT_NE(toolbox, nullptr);
    // The name in each pair is printed when a check fails, so the output tells which way in broke.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"tray row", [&] { delegate.perform("openToolbox"); }},
        {"--toolbox", [&] { delegate.handleArguments({QStringLiteral("--toolbox")}); }},
        {"shelf's Tools\u2026",
         [&] { delegate.shelf().model().openInToolbox({config.path() / "a.txt"}); }},
    };
    for (const auto& [name, open] : ways) {
        toolbox->showMinimized();
        // Makes sure the window really is minimised before each attempt; otherwise the check after
        // open() would pass without anything having been restored.
        ASSERT_TRUE(toolbox->windowState() & Qt::WindowMinimized) << name;
        open();
        EXPECT_FALSE(toolbox->windowState() & Qt::WindowMinimized) << name;
        // Qt counts a minimised window as visible too, so this adds that the window wasn't hidden;
        // the state check above is what proves it came back.
        EXPECT_TRUE(toolbox->isVisible()) << name;
    }
    // The other windows come back the same way.
    const auto titled = [](const QString& title) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    };
    for (const auto& [action, title] :
         {std::pair{"openPermissions", "Permissions"}, std::pair{"openAutomation", "Automation"}}) {
        ASSERT_TRUE(delegate.perform(action));
        QWidget* window = titled(QString::fromUtf8(title));
        ASSERT_NE(window, nullptr) << title;
        window->showMinimized();
        // The first call opened the window, this one must restore it. The check looks at the same
        // pointer, so opening a second window beside the minimised one would fail.
        delegate.perform(action);
        EXPECT_FALSE(window->windowState() & Qt::WindowMinimized) << title;
    }
}

TEST(StatusMenuTest, CtrlQQuitsWhileTheMenuIsOpen) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    delegate.launch();
    QMenu* menu = delegate.statusMenu();
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const auto shot = std::filesystem::path(QUORVANT_GALLERY_PNG).parent_path() / "screens";
    std::filesystem::create_directories(shot);
    menu->grab().save(QString::fromStdString((shot / "status-menu-open.png").string()));
    // The rows were rebuilt on opening; the quit row is the one shown with Ctrl+Q.
    QAction* quit = menu->actions().last();
    ASSERT_EQ(quit->text(), QStringLiteral("Quit Quorvant"));
    int quits = 0;
    // The test's own slot counts on this one action object. Rows are replaced at each opening, so
    // after the second popup the quit row is fetched and connected again.
    QObject::connect(quit, &QAction::triggered, [&quits] { ++quits; });
    QTest::keyClick(menu, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    // Other keys with Ctrl do nothing of the kind.
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    quit = menu->actions().last();
    int others = 0;
    QObject::connect(quit, &QAction::triggered, [&others] { ++others; });
    QTest::keyClick(menu, Qt::Key_W, Qt::ControlModifier);
    // A key that does nothing gives no event to wait for, so the loop runs for a fixed time before
    // the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(others, 0);
    menu->hide();
}

TEST(StatusMenuTest, LoginToggleFailureIsAToast) {
    ensureApp();
    ScratchDir config;
    // A plain file takes the name of the autostart folder, so the folder can't be made and writing
    // the login entry has to fail.
    config.write("autostart", "a file where the folder should be");
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    // True means that the action is known, not that it worked: the failure is told by the toast.
    // An unknown name, as in the last check, gives false.
    ASSERT_TRUE(delegate.perform("toggleLogin"));
    EXPECT_TRUE(Toast::message().startsWith(QStringLiteral("Couldn\u2019t change login item: ")))
        << Toast::message().toStdString();
    EXPECT_FALSE(delegate.perform("openNothing"));
}

TEST(LoginItemTest, ExecPathIsQuotedForTheDesktopEntry) {
    EXPECT_EQ(LoginItem::quoteExec("/usr/bin/quorvant"), "\"/usr/bin/quorvant\"");
    // Inside the quotes the dollar sign, double quote, backtick and backslash each get a
    // backslash, while the space stays as it is. The percent sign is doubled instead, because
    // desktop entries use it to start field codes such as %f.
    EXPECT_EQ(LoginItem::quoteExec("/opt/my apps/q$x\"`\\%"),
              "\"/opt/my apps/q\\$x\\\"\\`\\\\%%\"");
}

}  // namespace
}  // namespace quorvant::app
