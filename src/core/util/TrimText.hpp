// Trimming white space and line breaks at both ends, as tools and stores read their input.
#pragma once

#include <string_view>

namespace quorvant {

// Without Unicode white space (spaces, tabs) and line breaks (LF, CR, VT, FF, NEL, LS, PS) at
// either end.
std::string_view trimSpacesAndLineBreaks(std::string_view s);

}  // namespace quorvant
