// The retail symbols' digits read from text in any script: each character's decimal value through
// the character database.
#include "platform/unicode/Unicode.hpp"
#include "tools/images/CodeText.hpp"

namespace quorvant::codes {

std::string eanBits(std::string_view text, const std::string& kind) {
    std::vector<int> values;
    for (std::size_t pos = 0; pos < text.size();) {
        // Grapheme clusters would count a digit with a combining mark as one character; counting
        // scalars refuses it the same way, since the mark is no digit.
        values.push_back(unicode::digitValue(unicode::decode(text, pos)));
    }
    return eanPattern(values, kind);
}

}  // namespace quorvant::codes
