// quorvant: the YAML reader, and the emitter over what it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/data/YAMLTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::YAMLTool tool;
    try {
        const std::string json = tool.run(text, "toJSON", {});
        tool.run(json, "toYAML", {});
    } catch (const quorvant::ToolError&) {
    }
    try {
        tool.run(text, "toYAML", {});
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
