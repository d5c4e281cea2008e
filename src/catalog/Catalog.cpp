// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/bridge/AppBridge.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/developer/CIDRTool.hpp"
#include "tools/developer/ChmodTool.hpp"
#include "tools/developer/HTTPStatusTool.hpp"
#include "tools/developer/MIMETool.hpp"
#include "tools/developer/NumberBase.hpp"
#include "tools/developer/SemverTool.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<NumberBase>());
    tools.push_back(std::make_unique<ChmodTool>());
    tools.push_back(std::make_unique<CIDRTool>());
    tools.push_back(std::make_unique<SemverTool>());
    tools.push_back(std::make_unique<HTTPStatusTool>());
    tools.push_back(std::make_unique<MIMETool>());
    tools.push_back(std::make_unique<AnnotateTool>());
    tools.push_back(std::make_unique<PDFEditorTool>());
    tools.push_back(std::make_unique<CalendarTool>());
    tools.push_back(std::make_unique<RecorderTool>());
    tools.push_back(std::make_unique<ShelfTool>());
    return tools;
}

}  // namespace quorvant
