// What every PDF tool shares beside the document layer: the page-range syntax and the named
// paper sizes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/Pdf.hpp"

namespace quorvant {

class PDFUtil {
  public:
    // Zero-based indices of a page-range text ("1-3, 5, 8-, odd, even", "all", "5-3", "last") in
    // the order written, each once. Throws ToolError.invalidInput "Page “token” is outside 1–N.".
    static std::vector<int> ranges(const std::string& text, int count);
    // "a4", "a5", "a3", "letter" or "legal" (exactly), portrait, in points.
    static std::optional<PdfSize> pageSize(const std::string& name);
};

}  // namespace quorvant
