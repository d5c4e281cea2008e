// Helpers for the developer tool tests: a run with merged defaults and error capture.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant::testing {

// Runs the tool the way every front end does: given values laid over the defaults.
inline std::string runTool(const TextTool& tool, const std::string& text, const std::string& mode,
                           const Params& given = {}) {
    return tool.run(text, mode, tool.mergedParams(given));
}

// The error a run throws, or nothing when it succeeds.
inline std::optional<ToolError> errorOf(const TextTool& tool, const std::string& text,
                                        const std::string& mode, const Params& given = {}) {
    try {
        runTool(tool, text, mode, given);
    } catch (const ToolError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace quorvant::testing
