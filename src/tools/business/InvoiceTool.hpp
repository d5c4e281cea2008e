// The invoice generator: plain lines to an A4 invoice, quote or receipt PDF, or just the totals.
// The totals are worked out here; the drawing lives in the business module, loaded on first use.
#pragma once

#include <string>

#include "core/module/WorkModules.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class InvoiceTool : public Tool, public HandsWorkToModules {
  public:
    static constexpr char kId[] = "invoice";
    InvoiceTool();

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    std::vector<std::string> otherWorkModules() const override;
    std::vector<std::string> modesDoneHere() const override;
};

}  // namespace quorvant
