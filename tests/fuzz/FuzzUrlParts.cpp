// quorvant: URLs as the URL tool reads them, and what it writes back from them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/developer/URLTool.hpp"
#include "tools/developer/UrlParts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto url = quorvant::UrlParts::parse(text)) {
        // What was read is written back unchanged.
        if (url->toString() != text) {
            std::fprintf(stderr, "round trip: [%s] -> [%s]\n", text.c_str(),
                         url->toString().c_str());
            std::abort();
        }
        url->setQueryItems(url->queryItems());
        if (!quorvant::UrlParts::parse(url->toString())) {
            std::fprintf(stderr, "reparse: [%s]\n", url->toString().c_str());
            std::abort();
        }
    }
    static const quorvant::URLTool tool;
    for (const char* mode : {"parse", "clean", "query", "utm"}) {
        try {
            tool.run(text, mode, tool.mergedParams({{"source", text}}));
        } catch (const quorvant::ToolError&) {
        }
    }
    return 0;
}
