/*
 * Answers each request with no plan, whatever its text.
 */
#include "core/intent/Intent.hpp"

namespace quorvant::intent {

std::optional<Plan> plan(const std::string&) {
    return std::nullopt;
}

}  // namespace quorvant::intent
