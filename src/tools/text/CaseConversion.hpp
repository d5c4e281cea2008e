// Letter-case conversion as a plain function, for the families that name things in a case style
// (type names, hashtags). The case tool runs its modes through it.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// `text` in the case style named by one of the case tool's mode ids ("pascal", "snake", "title"
// …). Throws ToolError::unknownMode for any other style.
std::string convertCase(std::string_view text, std::string_view style);

}  // namespace quorvant
