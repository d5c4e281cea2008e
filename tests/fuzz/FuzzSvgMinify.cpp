// Arbitrary bytes through the SVG minifier and the data-URI escapes' input: the minifier never
// fails but for the regular-expression time limit, and its result is trimmed and never longer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ToolError.hpp"
#include "base/Utf8.hpp"
#include "tools/extras/ExtraTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string m = quorvant::SVGTool::minify(text);
        // Invalid bytes come back as U+FFFD, so only valid text is sure not to grow.
        if (quorvant::utf8::isValid(text) && m.size() > text.size()) std::abort();
        if (!m.empty() && (m.front() == ' ' || m.back() == ' ' || m.back() == '\n')) std::abort();
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
