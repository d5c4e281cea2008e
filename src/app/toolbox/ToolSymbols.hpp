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
    // The tool's declared symbol when we ship an icon for it, else its category's.
    static std::string_view symbol(const Tool& tool);
    // The symbol a catalogued tool declares; empty when it declares none or is not catalogued.
    static std::string_view listed(std::string_view toolID);
    // Every catalogued tool that declares a symbol.
    static std::vector<std::string_view> listedIDs();
};

QString categoryBlurb(ToolCategory category);

}  // namespace quorvant::app
