// Merge PDFs when every file is a PDF, in the module over qpdf alone: a run loads neither
// poppler, cairo nor the image layer.
#include "core/module/ModuleWork.hpp"
#include "tools/pdf/MergeWork.hpp"

namespace quorvant {

namespace {

ToolResult merge(const ToolInput& input, const std::string&, const Params& params,
                 const ToolContext& context) {
    return pdfwork::mergeFiles(input, params, context, {});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfmerge", {"merge", merge});

}  // namespace quorvant
