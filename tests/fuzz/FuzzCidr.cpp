// The subnet calculator on arbitrary text: the first byte picks the mode and the new prefix, the
// rest is the input. A result or a clear refusal, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/tool/ToolValues.hpp"
#include "tools/developer/CIDRTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const quorvant::CIDRTool tool;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string mode = (data[0] & 1) ? "split" : "calc";
    quorvant::Params params = tool.defaultParams();
    params.set("prefix", std::to_string(data[0] >> 1 & 63));
    try {
        tool.run(text, mode, params);
    } catch (const quorvant::ToolError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
