// Text helpers the text tools share: trimming with line breaks, splitting at line breaks,
// user-perceived characters and Unicode lower-casing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant::textunits {

// True for the characters that end a line: LF, VT, FF, CR, NEL, LS and PS.
bool isLineBreak(char32_t c);

// `s` without white space (Unicode space separators and the tab) and line breaks at either end.
std::string_view trimAll(std::string_view s);

// The pieces between line breaks (a CR LF pair is one break); empty pieces are kept.
std::vector<std::string_view> splitLines(std::string_view s);

// The extended grapheme clusters of `s`, in order. Invalid UTF-8 bytes stand alone.
std::vector<std::string_view> characters(std::string_view s);

// Full Unicode lower-casing without a language (root rules).
std::string lowercased(std::string_view s);

}  // namespace quorvant::textunits
