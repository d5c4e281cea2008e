// A tool of a heavy family: its declaration is light and always linked into the catalogue; its
// work lives in libquorvant-<family>.so, loaded on the first run and found there by tool id.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant {

class ModuleTool : public Tool {
  public:
    ModuleTool(std::string family, ToolDeclaration declaration)
        : Tool(std::move(declaration)), family_(std::move(family)) {}

    const std::string& family() const { return family_; }

    // Loads the family's module once, then runs the work it registered for this tool's id. A
    // missing module or library is ToolError.buildFault.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  private:
    std::string family_;
};

}  // namespace quorvant
