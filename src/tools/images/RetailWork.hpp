// EAN-13, EAN-8 and UPC-A whose text is all ASCII, drawn without loading any module.
#pragma once

#include <string>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

// The symbol of `mode` ("ean13", "ean8" or "upca") for the digits typed in `input`, at the width
// `params` asks for ("size"), as a PNG; its text read as ASCII, any other byte no digit. Throws
// ToolError for digits that don't make the symbol or a size past the pixel budget.
ToolResult retailBarcode(const ToolInput& input, const std::string& mode, const Params& params);

}  // namespace quorvant
