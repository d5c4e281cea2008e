// Modes that destroy data (a history wiped, files removed). Front ends run such a mode only on an
// explicit action of the user: never live, never merely because the mode was picked.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

// Mixed into a tool that has destructive modes.
class DestructiveModes {
  public:
    virtual ~DestructiveModes() = default;
    virtual bool isDestructive(const std::string& mode) const = 0;
};

inline bool isDestructiveMode(const Tool& tool, const std::string& mode) {
    const auto* marked = dynamic_cast<const DestructiveModes*>(&tool);
    return marked && marked->isDestructive(mode);
}

}  // namespace quorvant
