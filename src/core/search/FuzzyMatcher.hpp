// The program's one fuzzy matcher: whether a short typed query matches a text, and how well,
// by fixed whole-number rules so that equal texts always rank the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvant::FuzzyMatcher {

// Nothing when the query does not match; 0 is a match like any other. A query without tokens scores
// 0.
std::optional<std::int64_t> score(std::string_view query, std::string_view candidate);

}  // namespace quorvant::FuzzyMatcher
