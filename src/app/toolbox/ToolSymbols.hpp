// The symbol each tool is drawn with on the toolbox's cards and sidebar, and the line that
// describes each category on its page.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::app {

class ToolSymbols {
  public:
    // The tool's own symbol when we ship an icon for it, else its category's.
    static std::string_view symbol(const Tool& tool);
    // The table's symbol for a tool id; empty when the table has none.
    static std::string_view listed(std::string_view toolID);
    // Every tool id the table lists.
    static std::vector<std::string_view> listedIDs();
};

QString categoryBlurb(ToolCategory category);

}  // namespace quorvant::app
