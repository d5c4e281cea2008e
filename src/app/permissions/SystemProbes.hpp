// The probes of this computer: the session and X server (platform layer), capture devices and
// the speech model on disk, and the session bus, asked asynchronously with answers cached.
#pragma once

#include <memory>

#include "app/permissions/PermissionCenter.hpp"

namespace quorvant::app {

std::unique_ptr<PermissionProbes> systemProbes();

}  // namespace quorvant::app
