// Compatibility forms back to ordinary characters, for the characters styled text is made of.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::text {

// The text with the compatibility forms people use as "fonts" replaced by what they stand
// for, then composed (NFC): the Mathematical Alphanumeric Symbols (Latin, Greek, digits), the
// letterlike symbols, circled letters and numbers, full-width forms, the ideographic and the
// other fixed-width spaces, the Latin ligatures, super- and subscript digits, vulgar fractions
// and a few others. This covers what NFKC does for these characters, not all of NFKC.
std::string compatibilityFold(std::string_view text);

}  // namespace quorvant::text
