// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/catalog/ToolRegistry.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/design/ColorTool.hpp"
#include "tools/design/ContrastTool.hpp"
#include "tools/developer/Encoder.hpp"
#include "tools/developer/EscapeTool.hpp"
#include "tools/developer/TimestampTool.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<Encoder>());
    tools.push_back(std::make_unique<TimestampTool>());
    tools.push_back(std::make_unique<EscapeTool>());
    tools.push_back(std::make_unique<CSVTool>());
    tools.push_back(std::make_unique<StatisticsTool>());
    tools.push_back(std::make_unique<ColorTool>());
    tools.push_back(std::make_unique<ContrastTool>());
    return tools;
}

}  // namespace quorvant
