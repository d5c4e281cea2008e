// Modes of a file tool that look at no input at all (a list of what is installed): front ends
// run them without asking for files.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

// Mixed into a tool that has such modes.
class ModesWithoutInput {
  public:
    virtual ~ModesWithoutInput() = default;
    virtual bool takesNoInput(const std::string& mode) const = 0;
};

inline bool modeTakesNoInput(const Tool& tool, const std::string& mode) {
    const auto* marked = dynamic_cast<const ModesWithoutInput*>(&tool);
    return marked && marked->takesNoInput(mode);
}

}  // namespace quorvant
