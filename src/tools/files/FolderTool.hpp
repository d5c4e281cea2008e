// The "folder" tool: what takes space in a folder, as the largest items with bars, a text tree,
// a CSV listing of every file, or space per file type. `size` also serves the app uninstaller.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <stop_token>
#include <utility>

#include "core/tool/Tool.hpp"

namespace quorvant {

class FolderTool : public Tool {
  public:
    static constexpr char kId[] = "folder";
    FolderTool();

    // Files with several hard links already measured, by device and inode: such a file takes
    // its space once, as du counts it.
    using Counted = std::set<std::pair<dev_t, ino_t>>;

    // The allocated size in bytes of a file, or of everything below a folder (hidden items
    // included, links counted as themselves, never followed, a hard-linked file once); 0 when
    // nothing can be read.
    static std::int64_t size(const Path& item, std::stop_token stop = {});
    // The same, where files in `counted` add nothing; measured hard-linked files join it.
    static std::int64_t size(const Path& item, Counted& counted, std::stop_token stop = {});

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
