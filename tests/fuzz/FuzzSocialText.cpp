// Arbitrary bytes through the link finder and the social text tools. The finder's spans must
// be ordered, disjoint, non-empty and inside the text; the tools must give text or a ToolError.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/util/LinkDetector.hpp"
#include "tools/social/CharacterLimits.hpp"
#include "tools/social/HashtagTool.hpp"
#include "tools/social/ThreadSplitter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t previousEnd = 0;
    for (const auto& span : quorvant::links::find(text)) {
        if (span.begin < previousEnd || span.end <= span.begin || span.end > text.size())
            std::abort();
        previousEnd = span.end;
    }
    static const quorvant::CharacterLimits limits;
    static const quorvant::ThreadSplitter thread;
    static const quorvant::HashtagTool hashtags;
    try {
        limits.run(text, "limits");
        thread.run(text, "20");
        for (const char* mode : {"tags", "linebreaks", "dedupe", "strip"}) hashtags.run(text, mode);
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
