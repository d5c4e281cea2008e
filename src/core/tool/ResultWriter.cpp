#include "core/tool/ResultWriter.hpp"

#include <utility>

#include "core/tool/TextRunStop.hpp"

namespace quorvant::textrun {

namespace {

// The sink of the run on this thread and the one tool it is for.
thread_local TextSink* currentSink = nullptr;
thread_local const Tool* currentTool = nullptr;

}  // namespace

SinkScope::SinkScope(TextSink* sink, const Tool* tool)
    : outerSink_(std::exchange(currentSink, sink)), outerTool_(std::exchange(currentTool, tool)) {}

SinkScope::~SinkScope() {
    currentSink = outerSink_;
    currentTool = outerTool_;
}

TextSink* resultSinkFor(const Tool& tool) {
    if (currentTool != &tool) return nullptr;
    currentTool = nullptr;
    return std::exchange(currentSink, nullptr);
}

void ResultWriter::pass(std::string_view more) {
    checkStopped();
    if (!text_.empty()) sink_->write(text_);
    text_.clear();
    if (!more.empty()) sink_->write(more);
}

}  // namespace quorvant::textrun
