// Hexadecimal digits and percent escapes, as the URL readers and the escape tools read them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant::hex {

// The value of one hexadecimal digit (either case), or -1.
int digitValue(char c);

// "%XX" escapes to their bytes; with `plusIsSpace` (form encoding) "+" reads as a space. Nothing
// when an escape is malformed. The bytes are not checked to be UTF-8.
std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace = false);

}  // namespace quorvant::hex
