// Built-in examples of the tool page: example inputs and parameter values for text tools, a
// one-sentence hint per mode, and the one-line preview of what a file tool will do. Each tool
// declares its own; these read them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/tool/Tool.hpp"

namespace quorvant {

class ToolExamples {
  public:
    ToolExamples() = delete;

    // The example input of a tool in a mode (a mode's own example wins over the tool's), or none.
    static std::optional<std::string> sample(const Tool& tool, std::string_view mode);
    // Parameter values that go with the example input; possibly empty.
    static std::map<std::string, std::string> sampleParams(const Tool& tool, std::string_view mode);
    // A one-sentence explanation of the mode, or none.
    static std::optional<std::string> modeHint(const Tool& tool, std::string_view mode);
    // The example line of a file tool for the current mode and values, or none for other tools.
    static std::optional<std::string> files(const Tool& tool, std::string_view mode,
                                            const Params& params);
};

}  // namespace quorvant
