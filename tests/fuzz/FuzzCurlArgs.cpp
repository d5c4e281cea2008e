// quorvant: curl command lines through shell-style word splitting and every code generator.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/developer/CurlTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    static const quorvant::CurlTool tool;
    quorvant::CurlTool::tokenize(text);
    for (const char* mode : {"fetch", "python", "go", "httpie", "swift"}) {
        try {
            std::string code = tool.run(text, mode);
            // Generated program code never carries a raw carriage return (the shell line keeps
            // one inside apostrophes, where it is plain data).
            if (std::string_view(mode) != "httpie" && code.find('\r') != std::string::npos)
                std::abort();
        } catch (const quorvant::ToolError&) {
        }
    }
    return 0;
}
