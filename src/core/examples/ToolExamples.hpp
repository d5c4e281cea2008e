// Built-in examples of the tool page: example inputs and parameter values for text tools, a
// one-sentence hint per mode, and the one-line preview of what a file tool will do.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

class ToolExamples {
  public:
    ToolExamples() = delete;

    // The example input of a tool in a mode (a mode's own example wins over the tool's), or none.
    static std::optional<std::string> sample(std::string_view tool, std::string_view mode);
    // Parameter values that go with the example input; possibly empty.
    static std::map<std::string, std::string> sampleParams(std::string_view tool,
                                                           std::string_view mode);
    // A one-sentence explanation of the mode, or none.
    static std::optional<std::string> modeHint(std::string_view tool, std::string_view mode);
    // The example line of a file tool for the current mode and values, or none for other tools.
    static std::optional<std::string> files(std::string_view tool, std::string_view mode,
                                            const Params& params);
    // Every key of the example and hint tables: "tool" or "tool.mode".
    static std::vector<std::string> tableKeys();
};

}  // namespace quorvant
