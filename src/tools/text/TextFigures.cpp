/*
 * Gets both figures from a single TextCounter::stats call, with no counting of its own.
 */
#include "tools/text/TextFigures.hpp"

#include "tools/text/TextCounter.hpp"

namespace quorvant {

TextFigures textFigures(std::string_view text) {
    const TextCounter::Stats stats = TextCounter::stats(text);
    return {stats.words, stats.characters};
}

}  // namespace quorvant
