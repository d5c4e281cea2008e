// The outputs a run has published, so that a run stopped after some of them took their names can
// take them back: a stopped run leaves its folders as they were, whatever point it had reached.
#pragma once

#include <functional>
#include <stop_token>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant::runoutputs {

// Notes an output the run on this thread has just published under `placed` (a new name, made by
// this run and by nothing else). Nothing outside a run.
void note(const Path& placed);

// Runs `perform` as one run of a tool on this thread: the layers below see its stop request
// (base/RunStop.hpp), and every output published meanwhile is noted. A run asked to stop ends in
// Cancelled, however its work ended (a result, a write a stop cut short, Cancelled itself), and
// what it published is removed again first. A run inside another hands what it published on to
// the outer one, which takes it back when it is stopped in turn. `published`, when given, gets the
// names a run that ended well published (a module hands them to the program's run); `told`, when
// set, each name as it is published (a module tells the program at once, so that an end of the
// process while its work is stuck takes it back: base/PublishedItems.hpp).
using Told = std::function<void(const Path&)>;
ToolResult run(std::stop_token stop, const std::function<ToolResult()>& perform,
               std::vector<Path>* published = nullptr, const Told& told = {});

}  // namespace quorvant::runoutputs
