// Pattern-based link and date detection and the phone-number bridge. Every pattern runs
// through the time-limited regex layer.
#include "tools/text/DataDetectors.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/phone/Phone.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::detectors {

namespace {

// The patterns are this file's own, so a search that runs out of time never asks the user
// for a simpler one.
const regex::Options ignoreCase{.caseInsensitive = true,
                                .timeOutMessage = regex::builtInTimeOutMessage};
const regex::Options exactCase{.timeOutMessage = regex::builtInTimeOutMessage};

void keep(const regex::Match& m, std::string_view text, DetectorType type,
          std::vector<Detection>& out) {
    const auto& g = m.groups.front();
    if (g.end > g.begin)
        out.push_back({type, g.begin, g.end, std::string(text.substr(g.begin, g.end - g.begin))});
}

void collect(const regex::Regex& pattern, std::string_view text, DetectorType type,
             std::vector<Detection>& out) {
    pattern.forEachMatch(
        text,
        [&](const regex::Match& m) {
            keep(m, text, type, out);
            return true;
        },
        regex::GroupText::offsetsOnly);
}

// The same, trying only where `nextStart` says a match can begin.
void collectFrom(const regex::Regex& pattern, const regex::Subject& subject,
                 const std::function<std::size_t(std::size_t)>& nextStart, DetectorType type,
                 std::vector<Detection>& out) {
    pattern.forEachMatchFrom(
        subject, nextStart,
        [&](const regex::Match& m) {
            keep(m, subject.text(), type, out);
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

namespace {

bool isAsciiWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One date pattern and the words a match of it can open with: lower-case ASCII letters, "#"
// for a digit. Every pattern starts at a word boundary with a word character, so a match
// begins where a word begins, and only there when the word opens as one of these.
struct DatePattern {
    regex::Regex regex;
    std::vector<std::string> openings;
    std::array<bool, 128> firstByte{};

    DatePattern(const std::string& pattern, std::vector<std::string> words)
        : regex(pattern, ignoreCase), openings(std::move(words)) {
        for (const std::string& w : openings) {
            if (w[0] == '#') {
                for (char d = '0'; d <= '9'; ++d) firstByte[static_cast<unsigned char>(d)] = true;
            } else {
                firstByte[static_cast<unsigned char>(w[0])] = true;
                firstByte[static_cast<unsigned char>(w[0] - 'a' + 'A')] = true;
            }
        }
    }

    // Whether the ASCII text at `at` opens as one of the openings; past ASCII, case folding
    // and the digits of other scripts are left to the engine.
    bool opensAt(std::string_view text, std::size_t at) const {
        for (const std::string& w : openings) {
            bool fits = true;
            for (std::size_t k = 0; k < w.size() && fits; ++k) {
                if (at + k >= text.size()) {
                    fits = false;
                    break;
                }
                const auto c = static_cast<unsigned char>(text[at + k]);
                if (c >= 0x80) return true;
                fits = w[k] == '#' ? (c >= '0' && c <= '9')
                                   : (c | 0x20) == static_cast<unsigned char>(w[k]);
            }
            if (fits) return true;
        }
        return false;
    }
};

// A place where a date may begin, with a bit for each pattern that may match there.
struct Opening {
    std::uint32_t at = 0;
    std::uint16_t patterns = 0;
};

// What the character at `at`, past ASCII, stands for as the first of a match: "0" for a digit
// of any script, else the ASCII letter it folds (or decomposes) to, such as the s of the long
// s in "ſunday"; nothing when it can open no date.
std::optional<unsigned char> foldedLead(std::string_view text, std::size_t at) {
    std::size_t end = at;
    const char32_t c = unicode::decode(text, end);
    if (unicode::isDecimalDigit(c)) return '0';
    const std::string folded = unicode::caseFoldedKey(text.substr(at, end - at));
    if (folded.empty() || static_cast<unsigned char>(folded[0]) >= 0x80) return std::nullopt;
    return static_cast<unsigned char>(folded[0]);
}

// Every start of a word where some pattern may match, in one pass over the text.
std::vector<Opening> openingsOf(std::string_view text, const std::vector<DatePattern>& patterns) {
    std::array<bool, 128> anyFirst{};
    for (const auto& p : patterns)
        for (std::size_t c = 0; c < anyFirst.size(); ++c)
            anyFirst[c] = anyFirst[c] || p.firstByte[c];
    std::vector<Opening> out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80 ? !anyFirst[c] : c < 0xC0) continue;
        // Right after an ASCII word character there is no word boundary.
        if (at > 0 && isAsciiWordChar(static_cast<unsigned char>(text[at - 1]))) continue;
        Opening o{static_cast<std::uint32_t>(at), 0};
        if (c < 0x80) {
            for (std::size_t i = 0; i < patterns.size(); ++i) {
                if (patterns[i].firstByte[c] && patterns[i].opensAt(text, at))
                    o.patterns |= static_cast<std::uint16_t>(1u << i);
            }
        } else if (const auto lead = foldedLead(text, at)) {
            for (std::size_t i = 0; i < patterns.size(); ++i) {
                if (patterns[i].firstByte[*lead]) o.patterns |= static_cast<std::uint16_t>(1u << i);
            }
        }
        if (o.patterns != 0) out.push_back(o);
    }
    return out;
}

}  // namespace

std::vector<Detection> dates(std::string_view text, DateScan scan) {
    static const std::string month =
        R"((?:january|february|march|april|may|june|july|august|september|october|november|december|(?:jan|feb|mar|apr|jun|jul|aug|sept?|oct|nov|dec)\.?))";
    static const std::string day = R"((?:[12]\d|3[01]|0?[1-9])(?:st|nd|rd|th)?)";
    static const std::string weekday =
        R"((?:monday|tuesday|wednesday|thursday|friday|saturday|sunday))";
    // Dates first, then clock times; a time right after a date belongs to it.
    static const std::vector<DatePattern> patterns = [&] {
        const std::vector<std::string> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
        const std::vector<std::string> weekdays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
        auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        std::vector<DatePattern> p;
        auto add = [&](const std::string& s, std::vector<std::string> openings) {
            p.emplace_back(s, std::move(openings));
        };
        add(R"(\b\d{4}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])(?:[T ](?:[01]\d|2[0-3]):[0-5]\d(?::[0-5]\d(?:\.\d+)?)?(?:Z|[+\-]\d{2}:?\d{2})?)?\b)",
            {"#"});
        add(R"(\b\d{4}/(?:0?[1-9]|1[0-2])/(?:0?[1-9]|[12]\d|3[01])\b)", {"#"});
        add(R"(\b(?:0?[1-9]|[12]\d|3[01])[/.](?:0?[1-9]|[12]\d|3[01])[/.](?:\d{4}|\d{2})\b)",
            {"#"});
        add(R"(\b(?:)" + weekday + R"(,?\s+)?)" + month + R"(\s+)" + day + R"((?:,?\s+\d{4})?\b)",
            plus(weekdays, months));
        add(R"(\b(?:)" + weekday + R"(,?\s+)?(?:the\s+)?)" + day + R"(\s+(?:of\s+)?)" + month +
                R"((?:,?\s+\d{4})?(?!\w))",
            plus(weekdays, {"the", "#"}));
        add(R"(\b)" + month + R"(\s+\d{4}\b)", months);
        add(R"(\b(?:(?:next|last|this|coming)\s+)?)" + weekday + R"(\b)",
            plus(weekdays, {"nex", "las", "thi", "com"}));
        add(R"(\b(?:today|tomorrow|yesterday|tonight|day after tomorrow|(?:next|last|this)\s+(?:week|month|year|weekend))\b)",
            {"tod", "tom", "yes", "ton", "day", "nex", "las", "thi"});
        add(R"(\bin\s+\d{1,4}\s+(?:minutes?|hours?|days?|weeks?|months?|years?)\b)", {"in"});
        add(R"(\b\d{1,4}\s+(?:minutes?|hours?|days?|weeks?|months?|years?)\s+ago\b)", {"#"});
        add(R"(\b(?:at\s+)?(?:[01]?\d|2[0-3]):[0-5]\d(?:\s*[ap]\.?m\b\.?)?)", {"at", "#"});
        add(R"(\b(?:at\s+)?(?:1[0-2]|0?[1-9])\s*[ap]\.?m\b\.?)", {"at", "#"});
        add(R"(\b(?:at\s+)?(?:noon|midnight)\b)", {"at", "noo", "mid"});
        return p;
    }();
    static const regex::Regex joiner(R"(^(?:\s*,?\s*(?:at\s+)?|\s+))", ignoreCase);

    static const std::size_t firstTime = patterns.size() - 3;
    std::vector<Detection> found;
    std::vector<std::pair<std::size_t, std::size_t>> times;  // where clock times were found
    // The text is converted for the engine once, and its word openings found once, for all
    // the patterns.
    std::optional<regex::Subject> subject;
    std::vector<Opening> openings;
    if (scan == DateScan::openings) {
        subject.emplace(text);
        openings = openingsOf(text, patterns);
    }
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::size_t before = found.size();
        if (scan == DateScan::everyPosition) {
            collect(patterns[i].regex, text, DetectorType::date, found);
        } else {
            const auto bit = static_cast<std::uint16_t>(1u << i);
            std::size_t next = 0;
            collectFrom(
                patterns[i].regex, *subject,
                [&](std::size_t from) {
                    while (next < openings.size() &&
                           (openings[next].at < from || !(openings[next].patterns & bit)))
                        ++next;
                    return next < openings.size() ? openings[next].at : std::string_view::npos;
                },
                DetectorType::date, found);
        }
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
