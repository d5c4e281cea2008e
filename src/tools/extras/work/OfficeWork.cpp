// The "office2pdf" tool's work: the input files handed to headless LibreOffice.
#include "core/module/ModuleWork.hpp"
#include "tools/extras/OfficeConvert.hpp"

namespace quorvant {

namespace {

ToolResult perform(const ToolInput& input, const std::string&, const Params&,
                   const ToolContext& context) {
    return office::convert(input.files(), context, {});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("office2pdf", {"convert", quorvant::perform});
