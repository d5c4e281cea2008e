// The registry's one list: every built tool, in the fixed catalogue order.
#include "core/catalog/ToolRegistry.hpp"
#include "tools/clipboard/ClipboardHistoryTool.hpp"
#include "tools/security/BasicAuthTool.hpp"
#include "tools/security/PasswordGenerator.hpp"
#include "tools/security/PasswordStrength.hpp"
#include "tools/security/TOTPTool.hpp"
#include "tools/security/TextEncryptor.hpp"

namespace quorvant {

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<PasswordGenerator>());
    tools.push_back(std::make_unique<PasswordStrength>());
    tools.push_back(std::make_unique<TextEncryptor>());
    tools.push_back(std::make_unique<TOTPTool>());
    tools.push_back(std::make_unique<BasicAuthTool>());
    tools.push_back(std::make_unique<ClipboardHistoryTool>());
    return tools;
}

}  // namespace quorvant
