// quorvant: JSON5 input to the JSON tools, through the JSON tool's three forms. The one-pass
// rewrite must give exactly what reading and writing the value gives.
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
    for (bool json5 : {false, true}) {
        const auto value = json5 ? quorvant::Json::parseJson5(text) : quorvant::Json::parse(text);
        for (int form = 0; form < 4; ++form) {
            quorvant::Json::WriteOptions options;
            options.pretty = form & 1;
            options.tightColon = form == 1;
            options.escapeSlashes = form == 2;
            options.nonFiniteWords = form == 3;
            const auto rewritten = quorvant::Json::rewrite(text, json5, options);
            if (!rewritten) continue;
            if (!value || value->write(options) != rewritten) std::abort();
        }
    }
    return 0;
}
