// Modes of a tool that takes several files which work on one file only (splitting, where the
// same tool joins several): front ends give them the first file and say the others were left out.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

// Mixed into a tool that has such modes.
class ModesTakingOneFile {
  public:
    virtual ~ModesTakingOneFile() = default;
    virtual bool takesOneFile(const std::string& mode) const = 0;
};

// Whether a run of `tool` in `mode` works on one file: every mode of a tool that takes one, and
// the modes a tool that takes several marks.
inline bool modeTakesOneFile(const Tool& tool, const std::string& mode) {
    if (!tool.inputKind().multiple) return true;
    const auto* marked = dynamic_cast<const ModesTakingOneFile*>(&tool);
    return marked && marked->takesOneFile(mode);
}

}  // namespace quorvant
