// The page-range syntax on arbitrary text: the first byte is the page count. Every text ends in
// indices within the document, each at most once, or a ToolError.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "base/ToolError.hpp"
#include "tools/pdf/PdfUtil.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    if (size == 0) return 0;
    const int count = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const std::vector<int> pages = PDFUtil::ranges(text, count);
        std::set<int> seen;
        for (int p : pages)
            if (p < 0 || p >= count || !seen.insert(p).second) std::abort();
    } catch (const ToolError&) {
    }
    return 0;
}
