// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/catalog/ToolRegistry.hpp"
#include "tools/text/CaseConverter.hpp"
#include "tools/text/LineTools.hpp"
#include "tools/text/SlugTool.hpp"
#include "tools/text/TextCleaner.hpp"
#include "tools/text/TextCounter.hpp"
#include "tools/text/TextDiff.hpp"
#include "tools/text/UnicodeInspector.hpp"
#include "tools/text/WordFrequency.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<CaseConverter>());
    tools.push_back(std::make_unique<TextCleaner>());
    tools.push_back(std::make_unique<TextCounter>());
    // position 4: replace
    tools.push_back(std::make_unique<TextDiff>());
    // position 6: extract
    tools.push_back(std::make_unique<LineTools>());
    tools.push_back(std::make_unique<SlugTool>());
    // positions 9 to 11: fancy, lorem, markdown
    tools.push_back(std::make_unique<UnicodeInspector>());
    tools.push_back(std::make_unique<WordFrequency>());
    return tools;
}

}  // namespace quorvant
