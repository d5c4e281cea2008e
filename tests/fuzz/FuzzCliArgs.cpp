// The arguments of "quorvant run", separated by NUL bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "core/headless/Headless.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last piece is pushed too. "a\0b" gives "a"
    // and "b", and empty input gives one empty argument, not none.
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0') {
            args.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    try {
        quorvant::headless::parseArguments(args);
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
