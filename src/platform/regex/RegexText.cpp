// The parts of the regex layer that need no match engine: groups' texts and escaping.
#include "platform/regex/Regex.hpp"

namespace quorvant::regex {

std::string Match::group(std::size_t index) const {
    return matched(index) ? groups[index].text : std::string();
}

std::string escapePattern(std::string_view text) {
    // \Q…\E quotes everything but a literal \E, which is closed, escaped and reopened.
    std::string out = "\\Q";
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\\E", from)) != std::string_view::npos; from = at + 2) {
        out.append(text.substr(from, at - from));
        out.append("\\E\\\\E\\Q");
    }
    out.append(text.substr(from));
    out.append("\\E");
    return out;
}

std::string escapeTemplate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '$' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace quorvant::regex
