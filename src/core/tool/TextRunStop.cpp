#include "core/tool/TextRunStop.hpp"

#include <utility>

#include "core/tool/ToolValues.hpp"

namespace quorvant::textrun {

namespace {

thread_local std::stop_token current;

}  // namespace

Scope::Scope(std::stop_token token) : previous_(std::exchange(current, std::move(token))) {}

Scope::~Scope() {
    current = std::move(previous_);
}

bool stopped() noexcept {
    return current.stop_requested();
}

void checkStopped() {
    if (stopped()) throw Cancelled();
}

}  // namespace quorvant::textrun
