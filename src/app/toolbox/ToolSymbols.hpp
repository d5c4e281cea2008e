// The symbol each tool is drawn with on the toolbox's cards and sidebar, and the line that
// describes each category on its page.
#pragma once

#include <QString>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant::app {

class ToolSymbols {
  public:
    // The tool's declared symbol when we ship an icon for it, else its category's (the toolbox's
    // tests hold every catalogued tool to a shipped icon).
    static std::string_view symbol(const Tool& tool);
};

QString categoryBlurb(ToolCategory category);

}  // namespace quorvant::app
