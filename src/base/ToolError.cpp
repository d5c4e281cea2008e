/*
 * Builds the user-facing description once, so what() can return a pointer into stored text.
 */
#include "base/ToolError.hpp"

namespace quorvant {

ToolError::ToolError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {
    description_ =
        kind_ == Kind::unknownMode ? "Unknown mode \u201c" + payload_ + "\u201d." : payload_;
}

}  // namespace quorvant
