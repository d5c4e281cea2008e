// The probe program's catalogue: only the probe family.
#include "ProbeTools.hpp"
#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<probe::ProbeTool>());
    tools.push_back(std::make_unique<probe::ProbeGapTool>());
    return tools;
}

const std::vector<std::string>& catalogueOrder() {
    static const std::vector<std::string> order{"probe", "probegap"};
    return order;
}

// No tool is built alone: the registry takes the whole list above.
std::unique_ptr<Tool> makeCatalogTool(std::size_t) {
    return nullptr;
}

}  // namespace quorvant
