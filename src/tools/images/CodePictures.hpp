// What the QR, barcode and generator tools share: colours read from text and finished pictures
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

// PNG bytes as an image result; ToolError.failed "Render failed." when there are none (the
// picture could not be encoded).
ToolResult pngResult(std::vector<std::uint8_t> png);

// The canvas as a PNG image result. Inline, so a module that never draws on a canvas does not
// link cairo through this header.
inline ToolResult pngResult(const Canvas& canvas) {
    return pngResult(canvas.png());
}

}  // namespace quorvant::codepictures
