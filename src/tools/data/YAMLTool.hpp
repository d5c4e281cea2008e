// The YAML converter: JSON to block-style YAML, and a simple indentation-based YAML (block
// mappings and lists, scalars, flow collections, literal and folded text) back to JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/Json.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

class YAMLTool : public TextTool {
  public:
    static constexpr char kId[] = "yaml";
    // One significant input line: its leading spaces and its text trimmed of spaces and tabs.
    struct Line {
        long indent = 0;
        std::string_view text;
    };

    YAMLTool();
    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    static std::string yaml(const Json& value, std::size_t level);
    static std::string scalar(const Json& value);
    // The value of the text as compact JSON (a repeated key written each time, the last one
    // counting), with `nonFinite` set when it holds a number JSON has no form for (written as
    // JSON5 writes it). Throws ToolError::invalidInput naming the line it cannot read.
    static std::string parse(std::string_view text, bool& nonFinite);
    static Json parseScalar(std::string_view text);
};

}  // namespace quorvant
