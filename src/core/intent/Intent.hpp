// Turns a request in plain words ("make this title case") into one catalogue command and the
// text to run it on.
#pragma once

#include <optional>
#include <string>

namespace quorvant::intent {

struct Plan {
    std::string command;               // a Command id, "<tool>.<mode>"
    std::optional<std::string> input;  // the text to run on; none: the caller's own text
};

// No planner ships yet: every request goes unanswered, so callers show that no tool was found.
std::optional<Plan> plan(const std::string& request);

}  // namespace quorvant::intent
