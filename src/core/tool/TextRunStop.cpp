/*
 * Turns this thread's stop request into a Cancelled exception that unwinds a long conversion.
 */
#include "core/tool/TextRunStop.hpp"

#include "core/tool/ToolValues.hpp"

namespace quorvant::textrun {

void checkStopped() {
    if (stopped()) throw Cancelled();
}

}  // namespace quorvant::textrun
