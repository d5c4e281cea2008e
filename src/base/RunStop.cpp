/*
 * A thread-local token, swapped in and out by scopes, answers each query.
 */
#include "base/RunStop.hpp"

#include <utility>

namespace quorvant::runstop {

namespace {

thread_local std::stop_token current;

}  // namespace

Scope::Scope(std::stop_token token) : previous_(std::exchange(current, std::move(token))) {}

Scope::~Scope() {
    // Scopes must end in reverse order, on their own thread.
    current = std::move(previous_);
}

bool requested() noexcept {
    return current.stop_requested();
}

}  // namespace quorvant::runstop
