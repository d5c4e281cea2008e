// Runs every mode of a text tool over empty and hostile inputs and parameter values: each run
// must give text or a ToolError, never a crash, hang or leak (the test build runs sanitizers).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::testing {

inline std::vector<std::string> hostileTexts() {
    return {"",
            " ",
            "\"",
            "\"\"\"",
            "\xFF\xFE\xC3",
            std::string("a\0b", 3),
            "\r\n\r\n\r",
            "&#x110000;&#99999999999;&;",
            "1e400 -1e400 nan inf",
            "#",
            "rgb(",
            ",,,;;;|||\t\t",
            "\xCC\x81,\xCC\x81\"\xCC\x81",
            std::string(100000, '"'),
            std::string(50000, ',') + "\n" + std::string(50000, '9'),
            "in 999999 years at 99:99",
            "\u0661\u0662\u0663"};
}

inline void runHostile(const TextTool& tool) {
    std::vector<std::string> modes;
    for (const auto& mode : tool.modes()) modes.push_back(mode.id);
    modes.push_back("nonsense");
    std::vector<Params> params = {Params{}};
    Params odd;
    for (const auto& parameter : tool.parameters())
        odd.set(parameter.id, "\xFF\"-1e400,0,99999999999999999999");
    params.push_back(odd);
    for (const auto& mode : modes) {
        for (const auto& text : hostileTexts()) {
            for (const auto& given : params) {
                try {
                    tool.perform(ToolInput::makeText(text), mode, given, ToolContext{});
                } catch (const ToolError&) {
                }
            }
        }
    }
}

}  // namespace quorvant::testing
