// quorvant: JSON Web Tokens pasted from anywhere, read in every mode of the JWT tool.
#include <cstdint>
#include <string>

#include "tools/developer/JWTTool.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quorvant::JWTTool tool;
    static const quorvant::Params params = [] {
        quorvant::Params p = tool.defaultParams();
        p.set("secret", "fuzz secret");
        return p;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* mode : {"decode", "verify", "sign"}) {
        try {
            tool.run(text, mode, params);
        } catch (const quorvant::ToolError&) {
        }
    }
    return 0;
}
