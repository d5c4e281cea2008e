/*
 * Looks up a tool's parameter by id and holds a mode or a value against its declaration. Both
 * entry points go through one lookup that throws, so a misspelt id stops the call instead of
 * yielding a default.
 */
#include "core/tool/DeclaredParams.hpp"

#include <stdexcept>

namespace quorvant::declared {

namespace {

ToolParameter find(const Tool& tool, const std::string& id) {
    for (ToolParameter& p : tool.parameters())
        if (p.id == id) return std::move(p);
    throw std::logic_error(tool.id() + " declares no parameter \"" + id + "\"");
}

}  // namespace

bool readIn(const Tool& tool, const std::string& id, const std::string& mode) {
    return find(tool, id).showsIn(mode);
}

double checkedNumber(const Tool& tool, const Params& params, const std::string& mode,
                     const std::string& id) {
    const ToolParameter declared = find(tool, id);
    const ToolParameter::Number* range = declared.numberKind();
    if (!range) throw std::logic_error(tool.id() + " declares no number parameter \"" + id + "\"");
    // Tested before the value is read, so a wrong mode is reported even when the value is in
    // range.
    if (!declared.showsIn(mode))
        throw ToolError::buildFault(tool.id() + " reads \u201c" + id + "\u201d in its mode \u201c" +
                                    mode + "\u201d, whose declaration doesn\u2019t list it.");
    const double value = params.number(id);
    // Written as a negation so that NaN, which fails both comparisons, is refused too. The bounds
    // belong to the range: for 1 to 10, 10 passes and 10.5 does not.
    if (!(value >= range->min && value <= range->max))
        throw ToolError::invalidInput(declared.title + " must be a number from " +
                                      Params::format(range->min) + " to " +
                                      Params::format(range->max) + ".");
    return value;
}

}  // namespace quorvant::declared
