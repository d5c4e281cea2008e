/*
 * Splits a command at the first dot after any leading ones: ".a.b.c" gives the tool "a" and the
 * mode "b.c".
 */
#include "core/headless/Request.hpp"

namespace quorvant::headless {

Request Request::fromCommand(const std::string& command) {
    Request r;
    std::size_t start = command.find_first_not_of('.');
    if (start == std::string::npos) {
        r.tool = command;
        return r;
    }
    std::size_t dot = command.find('.', start);
    if (dot == std::string::npos) {
        r.tool = command.substr(start);
        return r;
    }
    r.tool = command.substr(start, dot - start);
    std::string mode = command.substr(dot + 1);
    // With "a." the mode stays unset, and resolve() takes the tool's first.
    if (!mode.empty()) r.mode = mode;
    return r;
}

}  // namespace quorvant::headless
