// quorvant: the YAML reader, and the emitter over what it read. Whatever JSON the emitter
// writes as YAML must read back as the same document.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/data/JSONExtras.hpp"
#include "tools/data/YAMLTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::YAMLTool tool;
    try {
        const std::string json = tool.run(text, "toJSON", {});
        tool.run(json, "toYAML", {});
    } catch (const quorvant::ToolError&) {
    }
    std::optional<std::string> yaml;
    try {
        yaml = tool.run(text, "toYAML", {});
    } catch (const quorvant::ToolError&) {
    }
    if (!yaml || yaml->empty()) return 0;
    const quorvant::Json document = quorvant::JSONExtras::load(text);
    if (!document.write()) return 0;  // Infinity and NaN have no JSON form to return to
    const std::string back = tool.run(*yaml, "toJSON", {});
    if (quorvant::JSONExtras::dump(quorvant::JSONExtras::load(back), false) !=
        quorvant::JSONExtras::dump(document, false))
        std::abort();
    return 0;
}
