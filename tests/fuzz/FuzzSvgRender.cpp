// Arbitrary bytes rendered as SVG by librsvg from memory at a width taken from the first byte:
// a picture of that width, nothing, or a ToolError past the pixel budget.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/ToolError.hpp"
#include "tools/extras/SvgRender.hpp"

// librsvg finds fonts for text through fontconfig and pango, whose caches live until the process
// ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libglib-2.0.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const double width = 8 + data[0];
    const std::string svg(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        int pixelWidth = 0;
        const auto png = quorvant::svgrender::png(svg, width, &pixelWidth);
        if (png && (png->empty() || pixelWidth != static_cast<int>(width))) std::abort();
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
