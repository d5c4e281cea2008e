// Text prepared for fuzzy matching: lower-cased (full Unicode mapping), cut into user-perceived
// characters, each reduced to a key that is equal for canonically equivalent characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvant {

struct FoldedText {
    std::vector<std::uint64_t> keys;  // one per user-perceived character
    std::vector<std::uint8_t> alnum;  // first code point is Alphabetic or numeric
    std::vector<std::uint8_t> space;  // first code point is White_Space

    std::size_t size() const { return keys.size(); }
    bool isWordStart(std::size_t i) const { return i == 0 || !alnum[i - 1]; }

    static FoldedText fold(std::string_view utf8);
    // The text without "-", "_" and ".".
    FoldedText compact() const;
    // Pieces between white-space characters; empty pieces left out.
    std::vector<FoldedText> tokens() const;
};

}  // namespace quorvant
