// A module built only for the loader's test: one tool whose work echoes its mode.
#include <new>
#include <stdexcept>

#include "core/module/ModuleWork.hpp"

namespace {

// The mode alone picks the outcome, so a caller can bring about each kind of failure by name. A
// mode not tested here falls through to the echo: "up" with the text "abc" gives "up:abc".
quorvant::ToolResult echo(const quorvant::ToolInput& input, const std::string& mode,
                          const quorvant::Params&, const quorvant::ToolContext&) {
    if (mode == "fail") throw quorvant::ToolError::failed("Module failure.");
    if (mode == "bad") throw quorvant::ToolError::invalidInput("Bad input.");
    if (mode == "odd") throw quorvant::ToolError::unknownMode("odd");
    if (mode == "lacking") throw quorvant::ToolError::unavailable("No model here.");
    if (mode == "fault") throw quorvant::ToolError::buildFault("A module inside is damaged.");
    if (mode == "stop") throw quorvant::Cancelled();
    // From here on the exceptions come from the standard library, so they reach the module's
    // boundary without a ToolError kind.
    if (mode == "memory") throw std::bad_alloc();
    if (mode == "long") throw std::length_error("Too long.");
    if (mode == "other") throw std::runtime_error("Something else.");
    return quorvant::ToolResult::makeText(mode + ":" + input.text());
}

}  // namespace

QUORVANT_MODULE_WORK("echo", {"up", echo}, {"fail", echo}, {"bad", echo}, {"odd", echo},
                     {"lacking", echo}, {"fault", echo}, {"stop", echo}, {"memory", echo},
                     {"long", echo}, {"other", echo});

// C linkage keeps the symbol name unmangled and default visibility keeps it exported, so it can be
// looked up by name at run time.
extern "C" __attribute__((visibility("default"))) const QuorvantModuleTable* quorvant_module_table(
    void) {
    return quorvant::moduleWorkTable();
}

// A plain function, as the modules behind platform layers export them.
extern "C" __attribute__((visibility("default"))) int quorvant_test_twice(int n) {
    return 2 * n;
}
