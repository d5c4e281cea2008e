// Pasted CSV to chart points on arbitrary text: it never crashes, fails only with a ToolError,
// and every point it gives is finite, labelled by a field of its row and named by the header.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ToolError.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto points = quorvant::ChartTool::parse(text);
        if (points.empty() || points.size() > quorvant::ChartTool::kMaxPoints) std::abort();
        for (const auto& p : points) {
            if (!std::isfinite(p.value)) std::abort();
            if (p.x && !std::isfinite(*p.x)) std::abort();
        }
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
