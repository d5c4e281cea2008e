/*
 * Cuts a string in one pass; the loop runs one step past the end, so the last piece needs no
 * separator after it.
 */
#include "core/util/Split.hpp"

namespace quorvant {

std::vector<std::string_view> splitNonEmpty(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == separator) {
            if (i > start) out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace quorvant
