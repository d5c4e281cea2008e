// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    return tools;
}

}  // namespace quorvant
