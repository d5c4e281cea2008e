// The "folder" tool: what takes space in a folder, as the largest items with bars, a text tree,
// a CSV listing of every file, or space per file type. `size` also serves the app uninstaller.
#pragma once

#include <cstdint>
#include <stop_token>

#include "core/tool/Tool.hpp"

namespace quorvant {

class FolderTool : public Tool {
  public:
    FolderTool();

    // The allocated size in bytes of a file, or of everything below a folder (hidden items
    // included, links counted as themselves, never followed); 0 when nothing can be read.
    static std::int64_t size(const Path& item, std::stop_token stop = {});

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
