// The heavier windows give back what they held once closed, offscreen: the scanner's window goes
// with its model and SANE, and its module is unloaded until the next open, which loads it again.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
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
    const quorvant::testing::ScratchDir sane;
    std::ofstream(sane / "dll.conf") << "";
    const quorvant::testing::ScopedEnv config("SANE_CONFIG_DIR", sane.path().string());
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

}  // namespace
