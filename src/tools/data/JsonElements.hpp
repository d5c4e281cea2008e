// The elements of a large JSON array one at a time, for tools that need only one element built
// at once: the whole document as a tree takes many times the size of its text.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvant::jsonelements {

// Calls `each` with the text of every element of `json`, compact JSON (as Json::rewrite writes
// it: no white space, no comments, strings in double quotes) whose value is an array. False,
// having called nothing, for any other value and for an empty array.
template <typename Each>
bool forEach(std::string_view json, Each each) {
    if (json.size() < 3 || json.front() != '[' || json.back() != ']') return false;
    std::size_t begin = 1;
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 1; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if ((c == ',' && depth == 0) || i + 1 == json.size()) {
            each(json.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return true;
}

}  // namespace quorvant::jsonelements
