// The heavier windows give back what they held once closed, offscreen: the scanner's window goes
// with its model and SANE, and its module is unloaded until the next open, which loads it again
// with what the person chose.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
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

}  // namespace
