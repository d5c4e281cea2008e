// quorvant: links as they arrive from other programs.
#include <cstdint>
#include <string>

#include "core/headless/Headless.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvant::headless::parseURL(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
