// One refresh of the permission centre over this computer's own probes, as the Permissions
// window runs it once a second on the GUI thread: the X server's answers, the capture devices,
// the speech model and the cached session-bus answers. It must stay within 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>

#include "app/permissions/PermissionCenter.hpp"
#include "app/permissions/SystemProbes.hpp"
#include "core/store/Defaults.hpp"

namespace {

using namespace quorvant;

void PermissionRefresh(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "quorvant_bench";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    const auto file = std::filesystem::temp_directory_path() / "quorvant-bench-defaults.json";
    Defaults defaults(file);
    app::PermissionCenter center(defaults, app::systemProbes(), {});
    for (auto _ : state) {
        center.refresh();
        // Bus answers arrive between ticks, as they would in the window.
        QCoreApplication::processEvents();
    }
    std::filesystem::remove(file);
}
BENCHMARK(PermissionRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
