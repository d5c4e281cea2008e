#include "core/tool/TextRunStop.hpp"

#include "core/tool/TextStream.hpp"
#include "core/tool/ToolValues.hpp"

namespace quorvant::textrun {

namespace {

// The sink of the text run on this thread and the one tool it is for.
thread_local TextSink* currentSink = nullptr;
thread_local const Tool* currentTool = nullptr;

}  // namespace

Scope::Scope(std::stop_token token, TextSink* sink, const Tool* tool)
    : scope_(std::move(token)),
      outerSink_(std::exchange(currentSink, sink)),
      outerTool_(std::exchange(currentTool, tool)) {}

Scope::~Scope() {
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

void checkStopped() {
    if (stopped()) throw Cancelled();
}

}  // namespace quorvant::textrun
