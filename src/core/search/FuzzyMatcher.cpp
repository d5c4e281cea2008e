/*
 * Scores how well a query fits a candidate, higher being better. Each query token is matched by
 * itself, and one that can't be found in order rejects the candidate; otherwise the token scores
 * add up, led by bonuses for unbroken runs and initials.
 */
#include "core/search/FuzzyMatcher.hpp"

#include <algorithm>

namespace quorvant {

namespace {

constexpr std::int64_t kWordBoundaryBonus = 50000;
constexpr std::int64_t kAcronymBonus = 40000;
constexpr std::int64_t kInnerBonus = 20000;
constexpr std::int64_t kBonusThreshold = 40000;

// Takes the first place for each character after the previous one, without going back. "ab" in "ab
// cd" gives 11+5 for a, 1+5 for b, so 22*100-5 = 2195.
std::optional<std::int64_t> scoreToken(const FoldedText& token, const FoldedText& text) {
    const std::size_t n = text.size();
    std::size_t s = 0;
    std::optional<std::size_t> previous;
    std::int64_t sum = 0;
    for (std::uint64_t t : token.keys) {
        if (s >= n) return std::nullopt;
        auto it = std::find(text.keys.begin() + static_cast<std::ptrdiff_t>(s), text.keys.end(), t);
        if (it == text.keys.end()) return std::nullopt;
        std::size_t k = static_cast<std::size_t>(it - text.keys.begin());
        std::int64_t points = text.isWordStart(k) ? 11 : 1;
        if (previous && k == *previous + 1) points += 5;
        if (k == 0) points += 5;
        sum += points;
        previous = k;
        s = k + 1;
    }
    return sum * 100 - static_cast<std::int64_t>(n);
}

bool isSubsequence(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::size_t j = 0;
    for (std::uint64_t c : b) {
        if (j < a.size() && c == a[j]) ++j;
    }
    return j == a.size();
}

// Needs a non-empty token, as it reads `keys[0]`; `tokens()` yields no empty ones.
std::int64_t substringBonus(const FoldedText& token, const FoldedText& x) {
    const std::size_t m = token.size(), len = x.size();
    if (len < m) return 0;
    std::int64_t best = 0;
    // A single character would match almost any initials, so acronyms start at two.
    if (m >= 2) {
        std::vector<std::uint64_t> initials;
        for (std::size_t i = 0; i < len; ++i) {
            if (x.alnum[i] && x.isWordStart(i)) initials.push_back(x.keys[i]);
        }
        if (isSubsequence(token.keys, initials)) best = kAcronymBonus;
    }
    for (std::size_t p = 0; p + m <= len; ++p) {
        if (x.keys[p] != token.keys[0]) continue;
        if (!std::equal(token.keys.begin(), token.keys.end(),
                        x.keys.begin() + static_cast<std::ptrdiff_t>(p)))
            continue;
        if (x.isWordStart(p)) return kWordBoundaryBonus;
        best = std::max(best, kInnerBonus);
    }
    return best;
}

}  // namespace

std::optional<std::int64_t> FuzzyMatcher::score(std::string_view query,
                                                std::string_view candidate) {
    auto tokens = FoldedText::fold(query).tokens();
    if (tokens.empty()) return 0;
    FoldedText c = FoldedText::fold(candidate);
    return score(tokens, c, c.compact());
}

std::optional<std::int64_t> FuzzyMatcher::score(const std::vector<FoldedText>& tokens,
                                                const FoldedText& c, const FoldedText& compact) {
    const auto n = static_cast<std::int64_t>(c.size());
    std::int64_t total = 0;
    for (const auto& token : tokens) {
        auto points = scoreToken(token, c);
        if (!points) return std::nullopt;
        // Hits in the compact form count nine tenths: a word-start hit keeps 45000, while an
        // acronym falls to 36000, below the threshold.
        std::int64_t bonus =
            std::max(substringBonus(token, c), substringBonus(token, compact) * 9 / 10);
        // A strong bonus replaces the character points, leaving only the candidate's length to
        // separate equal hits; a weaker one is added to them.
        total += bonus >= kBonusThreshold ? bonus - n : bonus + *points;
    }
    return total;
}

}  // namespace quorvant
