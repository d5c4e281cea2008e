// The "rename" tool: new names for many files from a pattern with tokens, find and replace,
// numbering and a case change; previewed, or applied in place through hidden temporary names so
// that files may swap or shift names among themselves.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class BatchRename : public Tool {
  public:
    static constexpr char kId[] = "rename";
    using Plan = std::vector<std::pair<Path, std::string>>;

    BatchRename();

    // The plan in processing order. Throws ToolError.invalidInput when two new names collide
    // (ignoring case) or a new name cannot be a file name (empty, ".", "..", over 255 bytes), and
    // the pattern's error when the find text is not a valid regular expression.
    static Plan newNames(const std::vector<Path>& files, const Params& params);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
