// The semantic-version tool on arbitrary text: the first byte picks the mode and the part to
// bump, the rest is the input. A result or a clear refusal, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/tool/ToolValues.hpp"
#include "tools/developer/SemverTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const quorvant::SemverTool tool;
    static const char* const modes[] = {"bump", "sort", "compare"};
    static const char* const parts[] = {"patch", "minor", "major"};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    quorvant::Params params = tool.defaultParams();
    params.set("part", parts[(data[0] >> 2) % 3]);
    try {
        tool.run(text, modes[(data[0] & 3) % 3], params);
    } catch (const quorvant::ToolError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
