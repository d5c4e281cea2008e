// Cutting text at a separator byte.
#pragma once

#include <string_view>
#include <vector>

namespace quorvant {

// The pieces of `s` between `separator` bytes, empty pieces left out; views into `s`.
std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator);

}  // namespace quorvant
