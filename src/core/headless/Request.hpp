// One run of a tool described as a plain value, however it was asked for (command line, link,
// window).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant::headless {

struct Request {
    std::string tool;
    std::optional<std::string> mode;
    std::map<std::string, std::string> params;
    std::optional<std::string> text;
    std::vector<Path> files;
    std::optional<Path> outputDirectory;

    // From "tool" or "tool.mode"; everything else empty.
    static Request fromCommand(const std::string& command);
    bool operator==(const Request&) const = default;
};

}  // namespace quorvant::headless
