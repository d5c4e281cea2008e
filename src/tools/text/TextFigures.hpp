// The word and character counts of the "count" tool, for other families that report on text.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvant {

struct TextFigures {
    std::int64_t words = 0;
    std::int64_t characters = 0;  // user-perceived characters
};

// Counted exactly as the "count" tool counts them.
TextFigures textFigures(std::string_view text);

}  // namespace quorvant
