// Splitting text at line feeds and joining it back, as the line-based text tools read lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant::text {

// Chunks between separators, empty ones kept: n separators give n + 1 chunks.
std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator);
inline std::vector<std::string_view> splitLines(std::string_view text) {
    return splitAll(text, "\n");
}

template <typename Chunks>
std::string joinWith(const Chunks& chunks, std::string_view separator) {
    std::string out;
    bool first = true;
    for (const auto& p : chunks) {
        if (!first) out.append(separator);
        out.append(p);
        first = false;
    }
    return out;
}

}  // namespace quorvant::text
