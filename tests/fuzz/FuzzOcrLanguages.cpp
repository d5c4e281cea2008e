// The text recognition tool's "langs" text, from arbitrary bytes: a "+"-joined list of known
// tesseract names, at most eight, or a clear refusal; never a path or an option of its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ToolError.hpp"
#include "platform/ocr/Ocr.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string languages;
    try {
        languages = quorvant::ocr::languages(quorvant::OCRTool::languageCodes(text));
    } catch (const quorvant::ToolError& e) {
        if (e.kind() != quorvant::ToolError::Kind::invalidInput) std::abort();
        return 0;
    }
    if (languages.empty()) std::abort();
    const bool plain = std::all_of(languages.begin(), languages.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '_' || c == '+';
    });
    if (!plain || std::count(languages.begin(), languages.end(), '+') > 7) std::abort();
    return 0;
}
