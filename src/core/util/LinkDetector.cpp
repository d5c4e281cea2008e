#include "core/util/LinkDetector.hpp"

#include <algorithm>
#include <array>

#include "base/Strings.hpp"

namespace quorvant::links {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
    return isAlpha(c) || isDigit(c);
}
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

// Characters that continue a word a link cannot start inside of (an e-mail's local part, a
// longer domain, a number).
bool continuesWord(char c) {
    return isAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-' || c == '@';
}

// Bare domains count as links only under these, so "e.g." or "file.txt" stay text.
bool knownTopLevel(std::string_view tld) {
    static constexpr std::array<std::string_view, 52> known = {
        "com",  "net",  "org",   "edu", "gov", "mil",    "int",  "io",   "co",    "ai",   "app",
        "dev",  "me",   "info",  "biz", "xyz", "online", "site", "tech", "store", "blog", "shop",
        "news", "page", "cloud", "tv",  "fm",  "ly",     "gg",   "us",   "uk",    "de",   "fr",
        "jp",   "cn",   "ru",    "br",  "in",  "au",     "ca",   "nl",   "es",    "it",   "ch",
        "se",   "no",   "fi",    "dk",  "pl",  "be",     "nz",   "eu"};
    return std::any_of(known.begin(), known.end(),
                       [&](std::string_view k) { return equalsIgnoringCase(k, tld); });
}

// Byte length of a Unicode space or line break at `i` (beyond ASCII), else 0.
std::size_t unicodeSpaceAt(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    const unsigned c0 = at(0);
    if (c0 == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
    if (c0 == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
    if (c0 == 0xE2 && at(1) == 0x80 &&
        (at(2) <= 0x8B || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
        return 3;
    if (c0 == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;
    if (c0 == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
    return 0;
}

bool endsLink(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    return c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || unicodeSpaceAt(s, i) > 0;
}

// A host name of two or more dot-separated labels starting at `i`; returns its end, or `i` when
// there is none. `lastLabel` receives the final label.
std::size_t readHost(std::string_view s, std::size_t i, std::string_view& lastLabel, int& labels) {
    std::size_t pos = i;
    std::size_t end = i;
    labels = 0;
    while (pos < s.size() && isAlnum(s[pos])) {
        std::size_t labelEnd = pos;
        while (labelEnd < s.size() && (isAlnum(s[labelEnd]) || s[labelEnd] == '-')) ++labelEnd;
        while (labelEnd > pos && s[labelEnd - 1] == '-') --labelEnd;
        ++labels;
        lastLabel = s.substr(pos, labelEnd - pos);
        end = labelEnd;
        if (labelEnd + 1 < s.size() && s[labelEnd] == '.' && isAlnum(s[labelEnd + 1]))
            pos = labelEnd + 1;
        else
            break;
    }
    return labels >= 2 ? end : i;
}

bool alphabetic(std::string_view label) {
    return label.size() >= 2 && std::all_of(label.begin(), label.end(), isAlpha);
}

// Port, path, query and fragment after a host.
std::size_t readRest(std::string_view s, std::size_t pos) {
    if (pos < s.size() && s[pos] == ':' && pos + 1 < s.size() && isDigit(s[pos + 1])) {
        ++pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
    }
    if (pos < s.size() && (s[pos] == '/' || s[pos] == '?' || s[pos] == '#'))
        while (pos < s.size() && !endsLink(s, pos)) ++pos;
    return pos;
}

// Drops sentence punctuation after a link and closing brackets it did not open.
std::size_t trimEnd(std::string_view s, std::size_t begin, std::size_t end) {
    const auto link = s.substr(begin, end - begin);
    constexpr char pairs[3][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
    std::array<std::ptrdiff_t, 3> unopened{};  // closers minus openers, per bracket kind
    for (std::size_t k = 0; k < 3; ++k)
        unopened[k] = std::count(link.begin(), link.end(), pairs[k][1]) -
                      std::count(link.begin(), link.end(), pairs[k][0]);
    while (end > begin) {
        const char c = s[end - 1];
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '\'' ||
            c == '*') {
            --end;
            continue;
        }
        std::size_t kind = 3;
        for (std::size_t k = 0; k < 3; ++k)
            if (c == pairs[k][1]) kind = k;
        if (kind < 3 && unopened[kind] > 0) {
            --unopened[kind];
            --end;
            continue;
        }
        break;
    }
    return end;
}

// An e-mail address at `i`: its end, or `i`.
std::size_t readEmail(std::string_view s, std::size_t i) {
    std::size_t at = i;
    while (at < s.size() && (isAlnum(s[at]) || s[at] == '.' || s[at] == '_' || s[at] == '%' ||
                             s[at] == '+' || s[at] == '-'))
        ++at;
    if (at == i || at >= s.size() || s[at] != '@') return i;
    std::string_view tld;
    int labels = 0;
    const std::size_t end = readHost(s, at + 1, tld, labels);
    if (end == at + 1 || !alphabetic(tld)) return i;
    return end;
}

// The link starting at `i`, as its end, or `i` when none starts there.
std::size_t linkAt(std::string_view s, std::size_t i) {
    // scheme://…
    std::size_t pos = i;
    if (isAlpha(s[pos])) {
        while (pos < s.size() && pos - i < 32 &&
               (isAlnum(s[pos]) || s[pos] == '+' || s[pos] == '.' || s[pos] == '-'))
            ++pos;
        if (s.substr(pos, 3) == "://") {
            std::size_t end = pos + 3;
            // The authority is plain ASCII, so a link written straight against other script
            // ends where that script begins; the path may hold any character.
            while (end < s.size() && !endsLink(s, end) &&
                   static_cast<unsigned char>(s[end]) < 0x80 && s[end] != '/' && s[end] != '?' &&
                   s[end] != '#')
                ++end;
            if (end < s.size() && (s[end] == '/' || s[end] == '?' || s[end] == '#'))
                while (end < s.size() && !endsLink(s, end)) ++end;
            end = trimEnd(s, i, end);
            if (end > pos + 3) return end;
        }
        if (equalsIgnoringCase(s.substr(i, pos - i), "mailto") && pos < s.size() && s[pos] == ':') {
            const std::size_t end = readEmail(s, pos + 1);
            if (end > pos + 1) return end;
        }
    }
    if (const std::size_t end = readEmail(s, i); end > i) return end;

    std::string_view tld;
    int labels = 0;
    const std::size_t hostEnd = readHost(s, i, tld, labels);
    if (hostEnd == i) return i;
    const bool www = equalsIgnoringCase(s.substr(i, 4), "www.");
    if (www ? !(labels >= 3 && alphabetic(tld)) : !knownTopLevel(tld)) return i;
    if (hostEnd < s.size() && (s[hostEnd] == '@' || s[hostEnd] == '_')) return i;
    return trimEnd(s, i, readRest(s, hostEnd));
}

}  // namespace

std::vector<Span> find(std::string_view text) {
    std::vector<Span> found;
    std::size_t i = 0;
    while (i < text.size()) {
        if (i > 0 && continuesWord(text[i - 1])) {
            ++i;
            continue;
        }
        const std::size_t end = isAlnum(text[i]) ? linkAt(text, i) : i;
        if (end > i) {
            found.push_back({i, end});
            i = end;
        } else {
            ++i;
        }
    }
    return found;
}

std::vector<std::string> texts(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& span : find(text))
        out.emplace_back(text.substr(span.begin, span.end - span.begin));
    return out;
}

}  // namespace quorvant::links
