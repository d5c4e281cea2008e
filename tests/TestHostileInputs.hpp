// Runs every mode of a text tool over empty and hostile inputs and parameter values: each run
// must give text or a ToolError, never a crash, hang or leak (the test build runs sanitizers).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::testing {

// The one list of hostile texts, each named for failure messages.
inline std::vector<std::pair<std::string, std::string>> namedHostileTexts() {
    // The texts holding NUL bytes pass their length, since a string built from a bare literal ends
    // at the first NUL: "a\0b" with length 3 keeps all three bytes.
    return {{"empty", ""},
            {"a space", " "},
            {"whitespace", " \t\n\r\n  "},
            {"a quote", "\""},
            {"three quotes", "\"\"\""},
            {"broken UTF-8", "\xFF\xFE\xC3"},
            {"invalid UTF-8", std::string("a\xff\xfe\xc3(b\xed\xa0\x80")},
            {"a NUL byte", std::string("a\0b", 3)},
            {"NUL bytes", std::string("a\0b\0", 4)},
            {"bare line ends", "\r\n\r\n\r"},
            {"entities out of range", "&#x110000;&#99999999999;&;"},
            {"numbers out of range", "1e400 -1e400 nan inf"},
            {"a hash", "#"},
            {"an open call", "rgb("},
            {"separators", ",,,;;;|||\t\t"},
            {"accents beside quotes", "\xCC\x81,\xCC\x81\"\xCC\x81"},
            {"many quotes", std::string(100000, '"')},
            {"many commas and digits", std::string(50000, ',') + "\n" + std::string(50000, '9')},
            {"impossible date", "in 999999 years at 99:99"},
            {"Arabic-Indic digits", "\u0661\u0662\u0663"},
            {"long line", std::string(200000, 'a')},
            {"nested brackets", std::string(20000, '[') + std::string(20000, '{')},
            {"combining marks", "e\u0301\u0301\u0301 \U0001F469\u200D\U0001F4BB \u202Eabc"},
            {"ordinary", "Hello, World 123 2024-01-31 a@b.co https://example.com"}};
}

inline std::vector<std::string> hostileTexts() {
    std::vector<std::string> texts;
    // The temporary list lives until the loop ends and its pairs aren't const, so the long texts,
    // up to 200000 bytes, are moved out rather than copied.
    for (auto& [name, text] : namedHostileTexts()) texts.push_back(std::move(text));
    return texts;
}

// Runs each mode with each text under two parameter sets: for a tool with 3 modes and the 24
// texts, (3 + 1) * 24 * 2 = 192 runs.
inline void runHostile(const TextTool& tool) {
    std::vector<std::string> modes;
    for (const auto& mode : tool.modes()) modes.push_back(mode.id);
    // An id outside the tool's own list; it also gives a tool that lists no modes one round of
    // runs.
    modes.push_back("nonsense");
    std::vector<Params> params = {Params{}};
    Params odd;
    // Every parameter gets the same odd value whatever its kind, so a number or a choice meets
    // text it can't hold.
    for (const auto& parameter : tool.parameters())
        odd.set(parameter.id, "\xFF\"-1e400,0,99999999999999999999");
    params.push_back(odd);
    for (const auto& mode : modes) {
        for (const auto& text : hostileTexts()) {
            for (const auto& given : params) {
                // Caught inside the innermost loop, so one refusal doesn't end the remaining runs.
                // Any other exception type leaves the function and fails the test.
                try {
                    tool.perform(ToolInput::makeText(text), mode, given, ToolContext{});
                } catch (const ToolError&) {
                }
            }
        }
    }
}

}  // namespace quorvant::testing
