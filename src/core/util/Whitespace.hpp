// The white space tools trim: Unicode space separators and the tab, never line breaks.
#pragma once

#include <string_view>

namespace quorvant::whitespace {

// Length in bytes of the white-space character that starts `s`, or 0.
std::size_t leadingLength(std::string_view s);
// Length in bytes of the white-space character that ends `s`, or 0.
std::size_t trailingLength(std::string_view s);
// `s` without white space at either end.
std::string_view trim(std::string_view s);

}  // namespace quorvant::whitespace
