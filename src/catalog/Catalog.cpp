// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/bridge/AppBridge.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/utility/Calculator.hpp"
#include "tools/utility/CostTool.hpp"
#include "tools/utility/FinanceTool.hpp"
#include "tools/utility/HealthTool.hpp"
#include "tools/utility/NumberTool.hpp"
#include "tools/utility/PercentTool.hpp"
#include "tools/utility/UnitConverter.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<AnnotateTool>());
    tools.push_back(std::make_unique<PDFEditorTool>());
    tools.push_back(std::make_unique<Calculator>());
    tools.push_back(std::make_unique<CalendarTool>());
    tools.push_back(std::make_unique<UnitConverter>());
    tools.push_back(std::make_unique<PercentTool>());
    tools.push_back(std::make_unique<FinanceTool>());
    tools.push_back(std::make_unique<NumberTool>());
    tools.push_back(std::make_unique<HealthTool>());
    tools.push_back(std::make_unique<CostTool>());
    tools.push_back(std::make_unique<RecorderTool>());
    tools.push_back(std::make_unique<ShelfTool>());
    return tools;
}

}  // namespace quorvant
