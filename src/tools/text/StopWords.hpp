// The common English words that word counts skip and that the request planner ignores.
#pragma once

#include <string_view>
#include <unordered_set>

namespace quorvant {

// Lower-case words such as "the", "and", "of".
const std::unordered_set<std::string_view>& stopWords();

}  // namespace quorvant
