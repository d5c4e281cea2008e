#include "core/search/FuzzyMatcher.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/intl/Intl.hpp"

namespace quorvant::FuzzyMatcher {

namespace {

constexpr std::int64_t kWordBoundaryBonus = 50000;
constexpr std::int64_t kAcronymBonus = 40000;
constexpr std::int64_t kInnerBonus = 20000;
constexpr std::int64_t kBonusThreshold = 40000;

// User-perceived characters in composed form, so that equal means canonically equivalent.
struct Text {
    std::vector<std::string> chars;
    std::vector<bool> wordChar;  // a letter or a number
    std::size_t size() const { return chars.size(); }
    bool isWordStart(std::size_t i) const { return i == 0 || !wordChar[i - 1]; }
};

Text characters(std::string_view text) {
    Text t;
    for (auto g : intl::graphemes(text)) {
        auto cls = intl::classify(g);
        t.chars.push_back(intl::nfc(g));
        t.wordChar.push_back(cls.alphabetic || cls.numeric);
    }
    return t;
}

std::optional<std::int64_t> scoreToken(const Text& token, const Text& c) {
    const std::size_t n = c.size();
    std::size_t s = 0;
    std::optional<std::size_t> previous;
    std::int64_t sum = 0;
    for (const auto& t : token.chars) {
        if (s >= n) return std::nullopt;
        std::size_t k = s;
        while (k < n && c.chars[k] != t) ++k;
        if (k == n) return std::nullopt;
        std::int64_t points = c.isWordStart(k) ? 11 : 1;
        if (previous && k == *previous + 1) points += 5;
        if (k == 0) points += 5;
        sum += points;
        previous = k;
        s = k + 1;
    }
    return sum * 100 - static_cast<std::int64_t>(n);
}

bool isSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t j = 0;
    for (const auto& ch : b) {
        if (j < a.size() && ch == a[j]) ++j;
    }
    return j == a.size();
}

std::int64_t substringBonus(const Text& token, const Text& x) {
    const std::size_t m = token.size(), l = x.size();
    if (l < m) return 0;
    std::vector<std::string> initials;
    for (std::size_t i = 0; i < l; ++i) {
        if (x.wordChar[i] && x.isWordStart(i)) initials.push_back(x.chars[i]);
    }
    std::int64_t best = (m >= 2 && isSubsequence(token.chars, initials)) ? kAcronymBonus : 0;
    for (std::size_t p = 0; p + m <= l; ++p) {
        bool equal = true;
        for (std::size_t i = 0; i < m && equal; ++i) equal = x.chars[p + i] == token.chars[i];
        if (!equal) continue;
        if (x.isWordStart(p)) return kWordBoundaryBonus;
        best = std::max(best, kInnerBonus);
    }
    return best;
}

}  // namespace

std::optional<std::int64_t> score(std::string_view query, std::string_view candidate) {
    const std::string loweredQuery = intl::lowercase(query);
    std::vector<Text> tokens;
    Text current;
    for (auto g : intl::graphemes(loweredQuery)) {
        auto cls = intl::classify(g);
        if (cls.whiteSpace) {
            if (current.size() > 0) tokens.push_back(std::move(current));
            current = Text{};
            continue;
        }
        current.chars.push_back(intl::nfc(g));
        current.wordChar.push_back(cls.alphabetic || cls.numeric);
    }
    if (current.size() > 0) tokens.push_back(std::move(current));
    if (tokens.empty()) return 0;

    const Text c = characters(intl::lowercase(candidate));
    Text compact;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (c.chars[i] == "-" || c.chars[i] == "_" || c.chars[i] == ".") continue;
        compact.chars.push_back(c.chars[i]);
        compact.wordChar.push_back(c.wordChar[i]);
    }
    const auto n = static_cast<std::int64_t>(c.size());
    std::int64_t total = 0;
    for (const auto& token : tokens) {
        auto points = scoreToken(token, c);
        if (!points) return std::nullopt;
        const std::int64_t bonus =
            std::max(substringBonus(token, c), substringBonus(token, compact) * 9 / 10);
        total += bonus >= kBonusThreshold ? bonus - n : bonus + *points;
    }
    return total;
}

}  // namespace quorvant::FuzzyMatcher
