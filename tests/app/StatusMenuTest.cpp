// The tray menu: its rows for the actions the program has, their order, and the login toggle.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <fstream>
#include <sstream>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/LoginItem.hpp"
#include "app/StatusMenu.hpp"
#include "app/Toast.hpp"
#include "core/store/Defaults.hpp"
#include "core/store/Modules.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

// One line per row: "title [shortcut] {flags}", submenus indented.
void describe(const std::vector<MenuEntry>& rows, std::ostringstream& out, int depth = 0) {
    for (const auto& r : rows) {
        out << std::string(depth * 2, ' ');
        switch (r.kind) {
            case MenuEntry::Kind::separator:
                out << "---\n";
                continue;
            case MenuEntry::Kind::info:
                out << "(" << r.title.toStdString() << ")\n";
                continue;
            case MenuEntry::Kind::submenu:
                out << r.title.toStdString() << " >\n";
                describe(r.children, out, depth + 1);
                continue;
            case MenuEntry::Kind::action:
                out << r.title.toStdString();
                if (!r.shortcut.isEmpty()) out << " [" << r.shortcut.toStdString() << "]";
                if (r.checkable) out << (r.checked ? " {on}" : " {off}");
                out << "\n";
        }
    }
}

std::string describe(const StatusMenuState& state) {
    std::ostringstream out;
    describe(buildStatusMenu(state), out);
    return out.str();
}

TEST(StatusMenuTest, OnlyRowsWithWorkingActionsAndNoStraySeparators) {
    StatusMenuState state;
    state.actions = {"terminate", "toggleLogin"};
    state.versionRow = QStringLiteral("Quorvant dev \u00B7 Intel");
    EXPECT_EQ(describe(state),
              "Settings >\n"
              "  Open at login {off}\n"
              "  ---\n"
              "  (Quorvant dev \u00B7 Intel)\n"
              "---\n"
              "Quit Quorvant [Ctrl+Q]\n");
    state.loginEnabled = true;
    state.actions = {"terminate"};
    EXPECT_EQ(describe(state),
              "Settings >\n  (Quorvant dev \u00B7 Intel)\n---\nQuit Quorvant [Ctrl+Q]\n");
}

TEST(StatusMenuTest, EveryRowInItsPlaceOnceItsWindowExists) {
    StatusMenuState state;
    state.actions = {"openPalette",     "openToolbox",    "captureAnnotate", "screenOCR",
                     "openRecorder",    "openShelf",      "openCalendar",    "openPDFEditor",
                     "openScanner",     "pickColor",      "screenOff",       "openAutomation",
                     "openPermissions", "openOnboarding", "toggleLogin",     "terminate"};
    for (const char* module : {"clipboard", "cpuMeter", "windowKeys", "shelfShake", "expander",
                               "reverseScroll", "menuBarHider", "folderActions", "browserRouter"})
        state.actions.insert(std::string("toggleModule.") + module);
    state.modulesOn = {"windowKeys", "browserRouter"};
    state.loginEnabled = true;
    state.versionRow = QStringLiteral("Quorvant 1.2 \u00B7 ARM");
    EXPECT_EQ(describe(state),
              "Search tools\u2026 [Ctrl+Shift+Space]\n"
              "Open toolbox [Ctrl+T]\n"
              "---\n"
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

TEST(StatusMenuTest, ClipboardHistoryRowOnlyWhileItsModuleIsOn) {
    StatusMenuState state;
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
    AppDelegate delegate;
    delegate.launch();
    QMenu* menu = delegate.statusMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    // The rows of the windows built so far show now that they have actions.
    EXPECT_EQ(titles,
              (QStringList{
                  "Search tools\u2026", "Open toolbox", "", "Capture and annotate", "Record\u2026",
                  "Drop shelf", "Calendar and world clock", "Edit a PDF\u2026", "Scan\u2026",
                  "Snippets, folder actions, browser\u2026", "", "Settings", "", "Quit Quorvant"}));
    QAction* quit = menu->actions().last();
    EXPECT_EQ(quit->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Q"));
    const auto settingsMenu = [menu] {
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Settings")) return a->menu();
        return static_cast<QMenu*>(nullptr);
    };
    QMenu* settings = settingsMenu();
    ASSERT_NE(settings, nullptr);
    // The row by its title: the permissions and tour rows come before it.
    const auto loginRow = [](QMenu* m) {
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
    EXPECT_NE(text.find("\nExec=\""), std::string::npos);
    EXPECT_TRUE(LoginItem::isEnabled());

    emit menu->aboutToShow();  // fresh rows, fresh check mark
    settings = settingsMenu();
    EXPECT_TRUE(loginRow(settings)->isChecked());
    loginRow(settings)->trigger();
    EXPECT_FALSE(std::filesystem::exists(entry));

    // A module's row switches it, and the next opening shows its check mark.
    const auto row = [](QMenu* m, const QString& title) -> QAction* {
        for (QAction* a : m->actions())
            if (a->text() == title) return a;
        return nullptr;
    };
    QAction* folders = row(settings, QStringLiteral("Folder actions"));
    ASSERT_NE(folders, nullptr);
    EXPECT_FALSE(folders->isChecked());
    folders->trigger();
    EXPECT_TRUE(isOn(Defaults(), Module::folderActions));
    emit menu->aboutToShow();
    settings = settingsMenu();
    ASSERT_NE(row(settings, QStringLiteral("Folder actions")), nullptr);
    EXPECT_TRUE(row(settings, QStringLiteral("Folder actions"))->isChecked());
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
    QTest::qWait(100);
    EXPECT_EQ(others, 0);
    menu->hide();
}

TEST(StatusMenuTest, LoginToggleFailureIsAToast) {
    ensureApp();
    ScratchDir config;
    config.write("autostart", "a file where the folder should be");
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    ASSERT_TRUE(delegate.perform("toggleLogin"));
    EXPECT_TRUE(Toast::message().startsWith(QStringLiteral("Couldn\u2019t change login item: ")))
        << Toast::message().toStdString();
    EXPECT_FALSE(delegate.perform("openNothing"));
}

TEST(LoginItemTest, ExecPathIsQuotedForTheDesktopEntry) {
    EXPECT_EQ(LoginItem::quoteExec("/usr/bin/quorvant"), "\"/usr/bin/quorvant\"");
    EXPECT_EQ(LoginItem::quoteExec("/opt/my apps/q$x\"`\\%"),
              "\"/opt/my apps/q\\$x\\\"\\`\\\\%%\"");
}

}  // namespace
}  // namespace quorvant::app
