// Batch-rename planning on arbitrary parameter values: a plan whose every name can be a file
// name in its folder, or a ToolError; never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/files/BatchRename.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quorvant::BatchRename tool;
    static const char* ids[] = {"find",  "replace", "regex", "pattern",
                                "start", "pad",     "case",  "sort"};
    std::string text(reinterpret_cast<const char*>(data), size);
    quorvant::Params given;
    std::size_t from = 0;
    for (const char* id : ids) {
        std::size_t to = text.find('\n', from);
        given.set(id, text.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) break;
        from = to + 1;
    }
    try {
        const auto plan = quorvant::BatchRename::newNames(
            {"/nonexistent/a.txt", "/nonexistent/b", "/nonexistent/c.tar.gz", "/nonexistent/.d"},
            tool.mergedParams(given));
        for (const auto& [file, name] : plan) {
            if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
                name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
                std::abort();
        }
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
