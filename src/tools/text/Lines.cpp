// Line splitting shared by the text tools.
#include "tools/text/Lines.hpp"

#include <algorithm>

namespace quorvant::text {

std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> out;
    if (separator.empty()) return {text};
    // Counted first, so a text of millions of lines fills the list without regrowing it.
    if (separator.size() == 1)
        out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), separator[0])) +
                    1);
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    out.push_back(text.substr(start));
    return out;
}

}  // namespace quorvant::text
