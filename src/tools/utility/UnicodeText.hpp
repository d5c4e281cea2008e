// Unicode text helpers the calculators share: lower-casing, trimming and digit tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant::unicodetext {

// Full Unicode lower-casing, independent of the user's language; invalid UTF-8 becomes U+FFFD.
std::string lower(std::string_view s);

// `s` without Unicode white space and line breaks at either end.
std::string_view trimWhiteAndBreaks(std::string_view s);

// Byte length of the Unicode decimal digit (any script) that starts `s`, or 0.
std::size_t digitLength(std::string_view s);

// The first letter of every space-separated word upper case, the rest lower case.
std::string capitalizeWords(std::string_view s);

}  // namespace quorvant::unicodetext
