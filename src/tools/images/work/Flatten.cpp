// Property tables as the metadata viewer's lines.
#include <algorithm>

#include "platform/img/Metadata.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/images/ImageTools.hpp"

namespace quorvant {

// Calls itself for each group and puts the group's lines where its key sorts. Only the outermost
// group names the prefix, its braces removed: `Latitude` in `{GPS}` starts with "GPS · Latitude:
// ", and a group nested deeper adds no name of its own. An empty group adds no line.
std::vector<std::string> ImageMetadata::flatten(const MetaDict& dict, const std::string& prefix) {
    std::vector<const std::pair<std::string, MetaValue>*> sorted;
    for (const auto& entry : dict) sorted.push_back(&entry);
    // Byte order of UTF-8 is code-point order: "{GPS}" comes after every plain key.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<std::string> lines;
    for (const auto* entry : sorted) {
        const auto& [key, value] = *entry;
        if (value.kind == MetaValue::Kind::group) {
            std::string inner = prefix;
            if (inner.empty()) {
                inner = key;
                inner.erase(std::remove_if(inner.begin(), inner.end(),
                                           [](char c) { return c == '{' || c == '}'; }),
                            inner.end());
            }
            for (auto& line : flatten(value.group, inner)) lines.push_back(std::move(line));
            continue;
        }
        std::string text = value.description();
        // `cut` starts at the full length, which also means no cut was found yet. The 201st
        // grapheme sets it to its own byte offset, so 200 graphemes stay whole and no character is
        // split; shorter text is unchanged.
        std::size_t count = 0, cut = text.size();
        unicode::forEachGrapheme(text, [&](std::string_view g) {
            if (count++ == 200 && cut == text.size())
                cut = static_cast<std::size_t>(g.data() - text.data());
        });
        text.resize(cut);
        lines.push_back((prefix.empty() ? "" : prefix + " \u00b7 ") + key + ": " + text);
    }
    return lines;
}

}  // namespace quorvant
