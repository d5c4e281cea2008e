// Pattern-based link and date detection and the phone-number bridge. Every pattern runs
// through the time-limited regex layer.
#include "tools/text/DataDetectors.hpp"

#include <algorithm>

#include "platform/phone/Phone.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::detectors {

namespace {

// The patterns are this file's own, so a search that runs out of time never asks the user
// for a simpler one.
const regex::Options ignoreCase{.caseInsensitive = true,
                                .timeOutMessage = regex::builtInTimeOutMessage};
const regex::Options exactCase{.timeOutMessage = regex::builtInTimeOutMessage};

void collect(const regex::Regex& pattern, std::string_view text, DetectorType type,
             std::vector<Detection>& out) {
    pattern.forEachMatch(
        text,
        [&](const regex::Match& m) {
            const auto& g = m.groups.front();
            if (g.end > g.begin)
                out.push_back(
                    {type, g.begin, g.end, std::string(text.substr(g.begin, g.end - g.begin))});
            return true;
        },
        regex::GroupText::offsetsOnly);
}

// A link written in prose usually ends before the punctuation of the sentence around it; a
// closing bracket stays only when the link opened one.
void trimLinkEnd(std::string_view text, Detection& d) {
    auto count = [&](char c) {
        return std::count(text.begin() + static_cast<std::ptrdiff_t>(d.begin),
                          text.begin() + static_cast<std::ptrdiff_t>(d.end), c);
    };
    while (d.end > d.begin) {
        char last = text[d.end - 1];
        bool drop = std::string_view(".,;:!?'\"*").find(last) != std::string_view::npos;
        if (last == ')') drop = count(')') > count('(');
        if (last == ']') drop = count(']') > count('[');
        if (!drop) break;
        --d.end;
    }
    d.text = std::string(text.substr(d.begin, d.end - d.begin));
}

}  // namespace

std::vector<Detection> disjoint(std::vector<Detection> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Detection& a, const Detection& b) {
                         if (a.begin != b.begin) return a.begin < b.begin;
                         return a.end > b.end;
                     });
    std::vector<Detection> out;
    for (auto& c : candidates) {
        if (!out.empty() && c.begin < out.back().end) continue;
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Detection> links(std::string_view text) {
    static const regex::Regex scheme(
        R"((?<![\w+.\-])(?:[a-z][a-z0-9+.\-]{0,31}://|mailto:|tel:)[^\s<>"`{}|\\^]+)", ignoreCase);
    static const regex::Regex www(
        R"((?<![\w.\-@/])www\.[a-z0-9\-]+(?:\.[a-z0-9\-]+)+[^\s<>"`{}|\\^]*)", ignoreCase);
    static const regex::Regex host(
        R"((?<![\w.\-@/:])(?:[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?\.)+(?:com|org|net|edu|gov|mil|int|io|dev|app|co|uk|de|fr|ca|au|info|biz|me|ai|us|eu|ch|at|nl|be|se|no|dk|fi|es|it|pt|pl|cz|jp|cn|ru|br|in|tv|xyz|tech|site|online|blog|news|page|cloud|shop)(?![\w\-]|\.[a-z0-9])(?:[/?#][^\s<>"`{}|\\^]*)?)",
        ignoreCase);

    std::vector<Detection> found;
    collect(scheme, text, DetectorType::link, found);
    collect(www, text, DetectorType::link, found);
    collect(host, text, DetectorType::link, found);
    for (auto& d : found) trimLinkEnd(text, d);
    for (auto& d : emailAddresses(text)) found.push_back(std::move(d));
    std::erase_if(found, [](const Detection& d) { return d.end <= d.begin; });
    return disjoint(std::move(found));
}

std::vector<Detection> dates(std::string_view text) {
    static const std::string month =
        R"((?:january|february|march|april|may|june|july|august|september|october|november|december|(?:jan|feb|mar|apr|jun|jul|aug|sept?|oct|nov|dec)\.?))";
    static const std::string day = R"((?:[12]\d|3[01]|0?[1-9])(?:st|nd|rd|th)?)";
    static const std::string weekday =
        R"((?:monday|tuesday|wednesday|thursday|friday|saturday|sunday))";
    // Dates first, then clock times; a time right after a date belongs to it.
    static const std::vector<regex::Regex> patterns = [&] {
        std::vector<regex::Regex> p;
        auto add = [&](const std::string& s) { p.emplace_back(s, ignoreCase); };
        add(R"(\b\d{4}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?:[T ](?:[01]\d|2[0-3]):[0-5]\d(?::[0-5]\d(?:\.\d+)?)?(?:Z|[+\-]\d{2}:?\d{2})?)?\b)");
        add(R"(\b\d{4}/(?:0?[1-9]|1[0-2])/(?:0?[1-9]|[12]\d|3[01])\b)");
        add(R"(\b(?:0?[1-9]|[12]\d|3[01])[/.](?:0?[1-9]|[12]\d|3[01])[/.](?:\d{4}|\d{2})\b)");
        add(R"(\b(?:)" + weekday + R"(,?\s+)?)" + month + R"(\s+)" + day + R"((?:,?\s+\d{4})?\b)");
        add(R"(\b(?:)" + weekday + R"(,?\s+)?(?:the\s+)?)" + day + R"(\s+(?:of\s+)?)" + month +
            R"((?:,?\s+\d{4})?(?!\w))");
        add(R"(\b)" + month + R"(\s+\d{4}\b)");
        add(R"(\b(?:(?:next|last|this|coming)\s+)?)" + weekday + R"(\b)");
        add(R"(\b(?:today|tomorrow|yesterday|tonight|day after tomorrow|(?:next|last|this)\s+(?:week|month|year|weekend))\b)");
        add(R"(\bin\s+\d{1,4}\s+(?:minutes?|hours?|days?|weeks?|months?|years?)\b)");
        add(R"(\b\d{1,4}\s+(?:minutes?|hours?|days?|weeks?|months?|years?)\s+ago\b)");
        add(R"(\b(?:at\s+)?(?:[01]?\d|2[0-3]):[0-5]\d(?:\s*[ap]\.?m\b\.?)?)");
        add(R"(\b(?:at\s+)?(?:1[0-2]|0?[1-9])\s*[ap]\.?m\b\.?)");
        add(R"(\b(?:at\s+)?(?:noon|midnight)\b)");
        return p;
    }();
    static const regex::Regex joiner(R"(^(?:\s*,?\s*(?:at\s+)?|\s+))", ignoreCase);

    static const std::size_t firstTime = patterns.size() - 3;
    std::vector<Detection> found;
    std::vector<std::pair<std::size_t, std::size_t>> times;  // where clock times were found
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::size_t before = found.size();
        collect(patterns[i], text, DetectorType::date, found);
        if (i >= firstTime) {
            for (std::size_t k = before; k < found.size(); ++k)
                times.emplace_back(found[k].begin, found[k].end);
        }
    }
    found = disjoint(std::move(found));
    // Sorted once and searched by halves: a text of many dates and times would otherwise
    // compare every date with every time.
    std::sort(times.begin(), times.end());
    auto isTime = [&](const Detection& d) {
        return std::binary_search(times.begin(), times.end(), std::make_pair(d.begin, d.end));
    };
    // "tomorrow at 3pm" and "March 4, 10:30" are one moment each: a time joins the date before
    // it when only white space, a comma or "at" separate them.
    std::vector<Detection> joined;
    bool lastIsDate = false;
    for (auto& d : found) {
        const bool time = isTime(d);
        if (!joined.empty() && time && lastIsDate) {
            std::string_view gap = text.substr(joined.back().end, d.begin - joined.back().end);
            if (gap.size() <= 6 && joiner.matchesWhole(gap) &&
                gap.find('\n') == std::string_view::npos) {
                joined.back().end = d.end;
                joined.back().text =
                    std::string(text.substr(joined.back().begin, d.end - joined.back().begin));
                lastIsDate = false;
                continue;
            }
        }
        lastIsDate = !time;
        joined.push_back(std::move(d));
    }
    return joined;
}

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiAlnum(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}
bool isLocalChar(char c) {
    return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainChar(char c) {
    return isAsciiAlnum(c) || c == '.' || c == '-';
}

}  // namespace

// The pattern would try every start in a long run of address characters and, for each, every
// split of the run after the "@", which takes time in the square of the run's length. The
// same matches follow from where the runs begin and end: a match uses the whole run of local
// characters before an "@" (from where the last match ended), and the domain run after it up
// to the last "." that has two letters after it, then those letters.
std::vector<Detection> emailAddresses(std::string_view text) {
    std::vector<Detection> out;
    std::size_t from = 0;  // where the last match ended
    for (std::size_t at = text.find('@'); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
        std::size_t begin = at;
        while (begin > from && isLocalChar(text[begin - 1])) --begin;
        if (begin == at) continue;
        std::size_t domainEnd = at + 1;
        while (domainEnd < text.size() && isDomainChar(text[domainEnd])) ++domainEnd;
        std::size_t end = 0;
        for (std::size_t dot = domainEnd; dot > at + 2;) {
            --dot;
            if (text[dot] == '.' && dot + 2 < domainEnd && isAsciiLetter(text[dot + 1]) &&
                isAsciiLetter(text[dot + 2])) {
                end = dot + 3;
                while (end < domainEnd && isAsciiLetter(text[end])) ++end;
                break;
            }
        }
        if (end == 0) continue;
        out.push_back(
            {DetectorType::link, begin, end, std::string(text.substr(begin, end - begin))});
        from = end;
        at = end - 1;
    }
    return out;
}

std::vector<Detection> phoneNumbers(std::string_view text) {
    std::vector<Detection> out;
    for (const auto& f : phone::findNumbers(text, phone::defaultRegion())) {
        out.push_back({DetectorType::phoneNumber, f.begin, f.end,
                       std::string(text.substr(f.begin, f.end - f.begin))});
    }
    return out;
}

}  // namespace quorvant::detectors
