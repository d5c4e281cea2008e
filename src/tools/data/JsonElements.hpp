// The elements of a large JSON array or the members of a large object one at a time, for tools
// that need only one of them built at once: the whole document as a tree takes many times the
// size of its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/tool/TextRunStop.hpp"

namespace quorvant::jsonelements {

// Where the long containers of one compact text end, found in one pass over it. While one lives,
// the walks below skip such a container of that text at once instead of reading through it:
// without it, a walk down a deep document reads its inner text again at every level.
class ContainerEnds {
  public:
    explicit ContainerEnds(std::string_view json);
    ~ContainerEnds();
    ContainerEnds(const ContainerEnds&) = delete;
    ContainerEnds& operator=(const ContainerEnds&) = delete;

    // Containers shorter than this are read through: they cost little to read again.
    static constexpr std::size_t kRecorded = 256;

    // Where the closing bracket of the container opening at `open` stands, when the text of a
    // ContainerEnds living on this thread holds it and it is a recorded one; else null.
    static const char* closeOf(const char* open);

  private:
    std::string_view text_;
    // The opening and closing offsets of each recorded container, in the order they open.
    std::vector<std::uint32_t> opens_;
    std::vector<std::uint32_t> closes_;
    ContainerEnds* outer_;
};

// Calls `each` with the text of every item of `json`, compact JSON (as Json::rewrite writes
// it: no white space, no comments, strings in double quotes) whose value opens with `open`.
// False, having called nothing, for any other value and for an empty one.
template <typename Each>
bool forEachItem(std::string_view json, char open, Each each) {
    if (json.size() < 3 || json.front() != open || json.back() != (open == '[' ? ']' : '}'))
        return false;
    std::size_t begin = 1;
    std::size_t depth = 0;
    bool inString = false;
    textrun::Pace pace(1 << 20);
    for (std::size_t i = 1; i < json.size(); ++i) {
        pace.check();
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
            if (depth > 0) {
                ++depth;
            } else if (const char* close = ContainerEnds::closeOf(json.data() + i)) {
                i = static_cast<std::size_t>(close - json.data()) - 1;
                depth = 1;
            } else {
                ++depth;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if ((c == ',' && depth == 0) || i + 1 == json.size()) {
            each(json.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return true;
}

// The elements of an array, as forEachItem.
template <typename Each>
bool forEach(std::string_view json, Each each) {
    return forEachItem(json, '[', each);
}

// The members of an object, as forEachItem: `each` takes the key as written (in its double
// quotes, escapes and all) and the value's text.
template <typename Each>
bool forEachMember(std::string_view json, Each each) {
    return forEachItem(json, '{', [&](std::string_view member) {
        std::size_t end = 1;
        while (end < member.size() && member[end] != '"') end += member[end] == '\\' ? 2 : 1;
        each(member.substr(0, end + 1), member.substr(end + 2));
    });
}

}  // namespace quorvant::jsonelements
