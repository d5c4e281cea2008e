/*
 * Both functions build a new string and leave their input untouched.
 */
#include "base/Strings.hpp"

namespace quorvant {

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Tests the index, not `out`, so empty pieces keep their separators: "", "a" with ","
        // gives ",a".
        if (i) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace quorvant
