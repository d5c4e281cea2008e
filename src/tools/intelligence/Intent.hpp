// Turns a request in plain words ("make this pdf smaller") into one catalogue command and, when
// the language model picks it out, the text to run it on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::intent {

struct Plan {
    std::string command;               // a Command id, "<tool>.<mode>"
    std::optional<std::string> input;  // the text to run on; none: the caller's own text
    bool operator==(const Plan&) const = default;
};

// Commands for the request, best first, at most `limit`: each word of three or more characters
// that is not a stop word scores 40 for the catalogue search's best match down to 1 for its
// fortieth, the whole request 40, 38 … for its twenty best; points add up and ties keep the
// order in which commands were first found.
std::vector<Command> shortlist(const std::string& request, std::size_t limit);

// The model's reply read as a plan: the last "COMMAND:" line's id and the last "INPUT:" line's
// text (quotes stripped; "NONE" for no input). None when there is no COMMAND line.
std::optional<Plan> parseReply(const std::string& reply);

// The command for the request: the language model's choice among the 30 shortlisted commands
// when a model is available and names one of them, else the best shortlisted command that runs
// here (that needs no missing model), without input; the best of all when none runs here. None
// only when the shortlist is empty. Never throws.
std::optional<Plan> plan(const std::string& request);

}  // namespace quorvant::intent
