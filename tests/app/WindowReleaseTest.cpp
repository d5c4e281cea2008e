// The heavier windows give back what they held once closed, offscreen: the scanner's window goes
// with its model and SANE, and its module is unloaded until the next open, which loads it again
// with what the person chose.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/design/Controls.hpp"
#include "app/scanner/ScannerModel.hpp"
#include "app/shelf/InkWidgets.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"

using namespace quorvant;
using namespace quorvant::app;

namespace {

// SANE keeps the list of its configuration folders in a block it never frees, reachable only while
// the library is mapped: kept mapped here, the leak checker doesn't count it lost when the module
// that brought SANE is unloaded.
[[maybe_unused]] const void* const pinnedSane = ::dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
// SANE unloads its backends when it exits; kept mapped, the leak checker can name the test
// backend in a leak report, so its known leak is matched by the suppressions.
[[maybe_unused]] const void* const pinnedTestBackend =
    ::dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

// SANE keeps the configuration folder it read first for the life of the process, so every test
// shares one and writes its own backend list into it.
const std::filesystem::path& saneFolder() {
    static const quorvant::testing::ScratchDir folder;
    return folder.path();
}

// Whether a file whose name contains `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

std::set<QWidget*> visibleWindows() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.insert(w);
    return out;
}

// The top-level window that showed since `before`.
QWidget* newWindow(const std::set<QWidget*>& before) {
    for (QWidget* w : visibleWindows())
        if (!before.count(w)) return w;
    return nullptr;
}

bool isTopLevel(QWidget* widget) {
    return QApplication::topLevelWidgets().contains(widget);
}

TEST(WindowReleaseTest, TheClosedScannerGoesWithItsModule) {
    quorvant::testing::ensureApp();
    // SANE with no backend: nothing to find, nothing slow.
    std::ofstream(saneFolder() / "dll.conf") << "";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    const std::string file = "libquorvant-" + std::string(kAppScannerModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost({});
    ASSERT_FALSE(mapped(file));

    // Twice: the module loads again after it was unloaded, and goes again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        EXPECT_TRUE(isTopLevel(window));

        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_EQ(modules.find(kAppScannerModule, "scanner"), nullptr);
        EXPECT_FALSE(mapped(file));
    }
    // Past the scanner's check for an empty list and its next look: nothing of the module was
    // left to run then.
    QTest::qWait(ScannerModel::kNoScannerCheckMs + 1000);
    EXPECT_FALSE(mapped(file));
}

// The picker of the window whose selection is `id` now.
design::Picker* pickerShowing(QWidget* window, const QString& id) {
    for (auto* child : window->findChildren<QAbstractButton*>()) {
        auto* picker = dynamic_cast<design::Picker*>(child);
        if (picker && picker->selection() == id) return picker;
    }
    return nullptr;
}

TEST(WindowReleaseTest, TheScannerKeepsItsChoicesAcrossAnUnload) {
    quorvant::testing::ensureApp();
    std::ofstream(saneFolder() / "dll.conf") << "test\n";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", saneFolder().string());
    const quorvant::testing::ScratchDir home;
    const quorvant::testing::ScopedEnv user("HOME", home.path().string());
    WindowModules& modules = WindowModules::shared();
    modules.setHost({});

    std::set<QWidget*> before = visibleWindows();
    ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
    QPointer<QWidget> window = newWindow(before);
    ASSERT_TRUE(window);
    // Found: the first test scanner is selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickerShowing(window, "test:0"); }, 20000));
    // Chosen as the person would, on the window's pickers; none of these is a default.
    pickerShowing(window, "test:0")->setSelection("test:1");
    for (const auto& [from, to] : {std::pair{"flatbed", "feeder"}, std::pair{"300", "150"},
                                   std::pair{"color", "gray"}, std::pair{"pdf", "png"}}) {
        ASSERT_TRUE(pickerShowing(window, from)) << from;
        pickerShowing(window, from)->setSelection(to);
    }

    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }, 20000));
    ASSERT_TRUE(window.isNull());

    before = visibleWindows();
    ASSERT_NE(modules.open(kAppScannerModule, "scanner"), nullptr);
    window = newWindow(before);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickerShowing(window, "test:1"); }, 20000));
    for (const char* id : {"feeder", "150", "gray", "png"})
        EXPECT_TRUE(pickerShowing(window, id)) << id;
    EXPECT_FALSE(pickerShowing(window, "test:0"));

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppScannerModule); }, 20000));
}

// The scratch home and private session bus a window of the user's services runs with: nothing
// of the person's own calendars or settings is read or written.
struct PrivateSession {
    // GLib's shared connection to the session bus, opened by Evolution Data Server's libraries,
    // ends the process when its bus goes away; this bus goes first, so the connection is told not
    // to.
    ~PrivateSession() {
        void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gio || !gobject) return;
        using BusGet = void* (*)(int type, void* cancellable, void** error);
        using ExitOnClose = void (*)(void* connection, int exit);
        using Unref = void (*)(void* object);
        const auto get = reinterpret_cast<BusGet>(::dlsym(gio, "g_bus_get_sync"));
        const auto exitOnClose =
            reinterpret_cast<ExitOnClose>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
        const auto unref = reinterpret_cast<Unref>(::dlsym(gobject, "g_object_unref"));
        constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
        if (void* connection =
                get && exitOnClose && unref ? get(kSessionBus, nullptr, nullptr) : nullptr) {
            exitOnClose(connection, 0);
            unref(connection);
        }
        ::dlclose(gobject);
        ::dlclose(gio);
    }
    quorvant::testing::ScratchDir home;
    quorvant::testing::ScopedEnv user{"HOME", home.path().string()};
    quorvant::testing::ScopedEnv config{"XDG_CONFIG_HOME", (home.path() / ".config").string()};
    quorvant::testing::ScopedEnv data{"XDG_DATA_HOME", (home.path() / ".local/share").string()};
    quorvant::testing::ScopedEnv cache{"XDG_CACHE_HOME", (home.path() / ".cache").string()};
    quorvant::testing::SessionBus bus{home.path()};
    quorvant::testing::ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
};

// The button of `window` a person knows by `name`.
QAbstractButton* buttonNamed(QWidget* window, const QString& name) {
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name || button->text() == name) return button;
    return nullptr;
}

// The texts `window` shows in its own text widgets, for finding the month's title.
QStringList inkTexts(QWidget* window) {
    QStringList texts;
    for (auto* child : window->findChildren<QWidget*>()) {
        if (auto* ink = dynamic_cast<InkText*>(child)) texts << ink->text();
    }
    return texts;
}

void saveScreen(QWidget* window, const char* name) {
    // Rows made since the last change are laid out first.
    QTest::qWait(200);
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(
        window->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/") + QString::fromUtf8(name)));
}

// The libraries that register GObject types stay; the module's own code, and nothing it alone
// brought, goes; the month shown comes back with the next window.
TEST(WindowReleaseTest, TheClosedCalendarGoesWithItsModuleAndKeepsItsMonth) {
    quorvant::testing::ensureApp();
    const PrivateSession session;
    const std::string file = "libquorvant-" + std::string(kAppCalendarModule) + ".so";
    WindowModules& modules = WindowModules::shared();
    modules.setHost({});
    ASSERT_FALSE(mapped(file));

    QString shownTitle;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::set<QWidget*> before = visibleWindows();
        ASSERT_NE(modules.open(kAppCalendarModule, "calendar"), nullptr);
        EXPECT_TRUE(mapped(file));
        QPointer<QWidget> window = newWindow(before);
        ASSERT_TRUE(window);
        QAbstractButton* next = buttonNamed(window, QStringLiteral("Next month"));
        ASSERT_TRUE(next);
        const QStringList texts = inkTexts(window);
        if (round == 0) {
            // Three months on, a title no other text of the window shows.
            for (int i = 0; i < 3; ++i) next->click();
            const QStringList later = inkTexts(window);
            for (const QString& text : later)
                if (!texts.contains(text)) shownTitle = text;
            ASSERT_FALSE(shownTitle.isEmpty());
            saveScreen(window, "calendar-before-unload.png");
        } else {
            EXPECT_TRUE(texts.contains(shownTitle)) << texts.join(u'|').toStdString();
            if (round == 1) saveScreen(window, "calendar-after-unload.png");
        }
        // The access check and the day's read run while the window shows; the last round
        // closes at once, with them under way.
        if (round < 2) QTest::qWait(300);

        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !modules.loaded(kAppCalendarModule); }, 30000));
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(visibleWindows(), before);
        EXPECT_FALSE(mapped(file));
        // Kept for the life of the process: they registered their types with GLib.
        EXPECT_TRUE(mapped("libecal-2.0.so"));
    }
}

}  // namespace
