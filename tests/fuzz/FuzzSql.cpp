// quorvant: SQL text through the formatter's tokenizer and both layouts.
#include <cstdint>
#include <string>

#include "tools/developer/SQLFormatter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::SQLFormatter tool;
    tool.run(text, "format");
    tool.run(text, "minify");
    return 0;
}
