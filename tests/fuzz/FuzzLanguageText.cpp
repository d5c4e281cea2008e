// The language tool on arbitrary text in a mode chosen by the first byte: a report or a
// ToolError, never a crash; reports of blank text are empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/ToolError.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const quorvant::LanguageTool tool;
    static const char* const modes[] = {"detect", "sentiment", "entities",  "pos",
                                        "lemma",  "keywords",  "sentences", "other"};
    const std::string mode = modes[data[0] % 8];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        tool.run(text, mode, {});
    } catch (const quorvant::ToolError& e) {
        if (mode != "sentiment" && mode != "entities") {
            fprintf(stderr, "%s: %s\n", mode.c_str(), e.what());
            std::abort();
        }
    }
    return 0;
}
