// What a tool's declaration says of one of its parameters, for the work that reads it: the modes
// that read it and the bounds it is taken within. The declaration is the one source of both, so
// a mode added to a parameter's mode set is read and checked as the others are.
#pragma once

#include <string>

#include "core/tool/Tool.hpp"

namespace quorvant::declared {

// Whether parameter `id` of `tool` is declared for `mode`; throws std::logic_error when the tool
// declares no such parameter.
bool readIn(const Tool& tool, const std::string& id, const std::string& mode);

// Number parameter `id` as `mode` reads it (Params::number), refused with ToolError.invalidInput
// ("<title> must be a number from <min> to <max>.") outside the declared range. For work that
// takes no value past those bounds. Reading it in a mode it is not declared for is a fault of the
// build (ToolError.buildFault), never a value of its own: the declaration leaves the mode out of
// the parameter's set.
double checkedNumber(const Tool& tool, const Params& params, const std::string& mode,
                     const std::string& id);

}  // namespace quorvant::declared
