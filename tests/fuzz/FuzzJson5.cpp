// quorvant: JSON5 input to the JSON tools, through the JSON tool's three forms.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/json/Json.hpp"
#include "tools/data/JSONTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::JSONTool tool;
    for (const char* mode : {"format", "minify", "sort"}) {
        try {
            const std::string out = tool.run(text, mode, {});
            // Everything the tool writes is strict JSON.
            if (!quorvant::Json::parse(out)) std::abort();
        } catch (const quorvant::ToolError&) {
        }
    }
    return 0;
}
