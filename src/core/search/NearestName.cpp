/*
 * Picks a likely intended name by ranking candidates on edit count first and on fuzzy score
 * second. editDistance fills a table row by row, and nearestName runs it and FuzzyMatcher::score
 * on each candidate, keeping the best so far. Both functions work on their arguments alone and
 * share no state.
 */
#include "core/search/NearestName.hpp"

#include <algorithm>
#include <cstdint>

#include "core/search/FuzzyMatcher.hpp"

namespace quorvant {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Swapping two neighbours costs one edit: "ab" to "ba" gives 1, where plain replacements would
// give 2. With one side empty the result is the other's length.
std::size_t editDistance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    // Three rows of the optimal-string-alignment table.
    std::vector<std::size_t> before(m + 1), previous(m + 1), row(m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // The swap case reads the row two back, which holds real values only from the second
            // row on.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The two swaps rotate the rows: the finished row becomes `previous`, and the oldest
        // becomes scratch that the next pass overwrites.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[m];
}

std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
    // Names of hundreds of characters are no one's slip of the keys; they are not compared.
    if (typed.empty() || typed.size() > 256) return std::nullopt;
    const std::size_t allowed = typed.size() <= 4 ? 1 : 2;
    std::optional<std::string> best;
    std::size_t bestEdits = 0;
    std::int64_t bestScore = 0;
    for (const auto& name : names) {
        const std::size_t edits = editDistance(typed, name);
        const auto score = FuzzyMatcher::score(typed, name);
        // The second test drops names whose edit count reaches their own length: "a" and "b" are
        // one edit apart but share nothing.
        const bool near = edits <= allowed && edits < name.size();
        if (!near && !score) continue;
        // A name found by the fuzzy matcher alone ranks behind those within the edit limit.
        const std::size_t rank = near ? edits : allowed + 1;
        const std::int64_t points = score.value_or(INT64_MIN);
        // Strict comparisons keep the earlier name on a full tie.
        if (!best || rank < bestEdits || (rank == bestEdits && points > bestScore)) {
            best = name;
            bestEdits = rank;
            bestScore = points;
        }
    }
    return best;
}

}  // namespace quorvant
