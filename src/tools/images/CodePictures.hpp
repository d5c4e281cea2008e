// What the QR, barcode and generator tools share: colours read from text and finished pixels
// handed back as a PNG result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/draw/Draw.hpp"

namespace quorvant::codepictures {

// A colour as people type it ("#0070F3", "rgb(…)", a name); none when the text is no colour.
std::optional<DrawColor> colour(const std::string& text);

// The canvas as a PNG image result; ToolError.failed "Render failed." when it cannot be encoded.
ToolResult pngResult(const Canvas& canvas);

}  // namespace quorvant::codepictures
