// The nine capabilities the program's features rely on, their three states, and every text the
// Permissions window and the welcome tour show about them.
#pragma once

#include <QString>
#include <array>
#include <string_view>
#include <vector>

#include "core/store/Modules.hpp"

namespace quorvant::app {

enum class Permission {
    accessibility,
    screenRecording,
    inputMonitoring,
    automation,
    calendars,
    microphone,
    camera,
    speech,
    fullDisk,
};

enum class PermissionState { granted, notAsked, denied };

const std::array<Permission, 9>& allPermissions();
std::string_view rawValue(Permission permission);

QString title(Permission permission);
// The symbol name drawn in the row's tile.
QString symbol(Permission permission);
QString detail(Permission permission);
QString usedBy(Permission permission);
// Listed under "Always-on features" rather than with the specific tools.
bool isCore(Permission permission);
// The background modules that need it, in a fixed order.
const std::vector<Module>& modulesNeeding(Permission permission);
// Whether it only takes effect once the program starts again.
bool needsRelaunch(Permission permission);

// A module's title as the tour and the Permissions window write it ("Clipboard history" …).
QString moduleTitle(Module module);

}  // namespace quorvant::app
