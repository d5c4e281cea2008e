// Scores how well a typed query matches a text: nothing for no match, else higher is better.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/search/FoldedText.hpp"

namespace quorvant {

class FuzzyMatcher {
  public:
    static std::optional<std::int64_t> score(std::string_view query, std::string_view candidate);

    // The same with both sides prepared once: the query's tokens, and the candidate with its
    // compact form (without "-", "_" and ".").
    static std::optional<std::int64_t> score(const std::vector<FoldedText>& tokens,
                                             const FoldedText& candidate,
                                             const FoldedText& compactCandidate);
};

}  // namespace quorvant
