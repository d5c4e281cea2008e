/*
 * Splits a URL into parts and joins them again, checking each part against the characters URL
 * syntax allows there. Parts stay percent-encoded, and an empty part is kept apart from an absent
 * one, so toString() gives back exactly the text that parse() accepted. Query items are cut from
 * and written to the same encoded query. Decoding and encoding are separate functions that callers
 * apply to single names and values, because decoding a whole query first would turn escaped "&"
 * and "=" into separators.
 */
#include "tools/developer/UrlParts.hpp"

#include "base/Utf8.hpp"

namespace quorvant {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
bool isPchar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@';
}

// True when every character is allowed by `allowed` or starts a well-formed percent escape.
template <typename Allowed>
bool allEncoded(std::string_view s, Allowed allowed) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // An escape needs two characters after the "%", so "%4" at the end fails; "%41" passes
            // and is skipped as one unit.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!allowed(s[i])) {
            return false;
        }
    }
    return true;
}

bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool validIpLiteral(std::string_view s) {
    // "[" IPv6address "]" or "[v" HEXDIG+ "." (unreserved / sub-delims / ":")+ "]"
    if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
    // At least one character long, since the literal has three or more, so reading inner[0] below
    // is in range.
    std::string_view inner = s.substr(1, s.size() - 2);
    if (inner[0] == 'v' || inner[0] == 'V') {
        std::size_t dot = inner.find('.');
        // The dot must come after at least one version digit and have something behind it: "v1.a"
        // has it at index 2 and passes, while "v.a" and "v1." fail.
        if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inner.size()) return false;
        for (std::size_t i = 1; i < dot; ++i)
            if (!isHex(inner[i])) return false;
        for (char c : inner.substr(dot + 1))
            if (!isUnreserved(c) && !isSubDelim(c) && c != ':') return false;
        return true;
    }
    // An IPv6 address: hex groups separated by ":", at most one "::", optionally ending in an
    // IPv4 address.
    int groups = 0;
    bool compressed = false;
    std::size_t i = 0;
    // A leading "::" is taken here because the loop would see an empty group and refuse it. For
    // "::" alone the loop never runs and zero groups are accepted.
    if (inner.substr(0, 2) == "::") {
        compressed = true;
        i = 2;
    } else if (inner[0] == ':') {
        return false;
    }
    while (i < inner.size()) {
        std::size_t end = inner.find(':', i);
        // Without a further colon, `end` is npos, which as a length means the whole rest.
        std::string_view part = inner.substr(i, end == std::string_view::npos ? end : end - i);
        if (part.find('.') != std::string_view::npos) {
            // An IPv4 ending must be the last part; nothing may follow it.
            if (end != std::string_view::npos) return false;
            int octets = 0;
            std::size_t j = 0;
            while (j <= part.size()) {
                std::size_t stop = part.find('.', j);
                if (stop == std::string_view::npos) stop = part.size();
                std::string_view octet = part.substr(j, stop - j);
                // At most three digits also keeps the number small enough for int.
                if (octet.empty() || octet.size() > 3) return false;
                int v = 0;
                for (char c : octet) {
                    if (!isDigit(c)) return false;
                    v = v * 10 + (c - '0');
                }
                // "256" is out of range, and a leading zero as in "01" is refused.
                if (v > 255 || (octet.size() > 1 && octet[0] == '0')) return false;
                ++octets;
                j = stop + 1;
            }
            if (octets != 4) return false;
            groups += 2;
            break;
        }
        if (part.empty() || part.size() > 4) return false;
        for (char c : part)
            if (!isHex(c)) return false;
        ++groups;
        if (end == std::string_view::npos) break;
        // The position moves past both colons, so in "1:::2" the third one leaves an empty group
        // and fails. An address may end here, as "fe80::" does.
        if (inner.substr(end, 2) == "::") {
            if (compressed) return false;
            compressed = true;
            i = end + 2;
            if (i == inner.size()) break;
        } else {
            i = end + 1;
            // A single colon at the end announces a group that isn't there.
            if (i == inner.size()) return false;
        }
    }
    // "::" must stand for at least one group, so seven written groups are the most it allows;
    // without it there must be exactly eight.
    return compressed ? groups < 8 : groups == 8;
}

}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view text) {
    UrlParts url;
    std::string_view rest = text;
    std::size_t colon = rest.find(':');
    std::size_t firstDelimiter = rest.find_first_of("/?#");
    // The colon counts only if it comes before any "/", "?" or "#", so "/a:b" is a path.
    // "localhost:8080" therefore reads as scheme "localhost" and path "8080". With no delimiter,
    // npos is larger than any position.
    if (colon != std::string_view::npos && colon < firstDelimiter) {
        // A colon in the first segment belongs to a scheme; a relative path cannot hold one there.
        if (!validScheme(rest.substr(0, colon))) return std::nullopt;
        url.scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    // The fragment has to be cut off first because it may contain "?" and "/": "/a#b?c" has the
    // fragment "b?c" and no query. The query goes next for the same reason, before slashes are
    // looked at.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!allEncoded(fragment, [](char c) { return isPchar(c) || c == '/' || c == '?'; }))
            return std::nullopt;
        url.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        std::string_view query = rest.substr(mark + 1);
        if (!allEncoded(query, [](char c) { return isPchar(c) || c == '/' || c == '?'; }))
            return std::nullopt;
        url.query = std::string(query);
        rest = rest.substr(0, mark);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // The slash stays with the path, so after an authority the path is empty or begins with
        // "/".
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // Splits at the last "@". An unescaped one further left ends up in the user information,
        // which doesn't allow it, so "a@b@host" is refused.
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view info = authority.substr(0, at);
            if (!allEncoded(info,
                            [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
                return std::nullopt;
            url.userInfo = std::string(info);
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        // A bracketed address holds colons of its own and is cut at "]" before the port is looked
        // for: "[::1]:8080" leaves ":8080".
        if (!authority.empty() && authority[0] == '[') {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            if (!validIpLiteral(host)) return std::nullopt;
            authority.remove_prefix(close + 1);
            if (!authority.empty() && authority[0] != ':') return std::nullopt;
        } else {
            // The first colon starts the port, so "a:1:2" leaves "1:2", which fails as a number
            // below.
            std::size_t portColon = authority.find(':');
            host = authority.substr(0, portColon);
            authority = portColon == std::string_view::npos ? std::string_view()
                                                            : authority.substr(portColon);
            if (!allEncoded(host, [](char c) { return isUnreserved(c) || isSubDelim(c); }))
                return std::nullopt;
        }
        // Both branches leave `authority` empty or starting with the port's colon. A colon with
        // nothing behind it gives an empty port, not an absent one.
        if (!authority.empty()) {
            std::string_view digits = authority.substr(1);
            long value = 0;
            for (char c : digits) {
                if (!isDigit(c)) return std::nullopt;
                value = value * 10 + (c - '0');
                // Tested after each digit, so a long run of digits is refused before the value can
                // overflow.
                if (value > 65535) return std::nullopt;
            }
            url.port = std::string(digits);
        }
        url.host = std::string(host);
    }
    if (!allEncoded(rest, [](char c) { return isPchar(c) || c == '/'; })) return std::nullopt;
    // Without an authority a path cannot begin with "//" (it would read as one).
    if (!url.host && rest.substr(0, 2) == "//") return std::nullopt;
    url.path = std::string(rest);
    return url;
}

// Puts the parts back as stored, without checking or encoding them. User information and port are
// written only together with a host.
std::string UrlParts::toString() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (userInfo) out += *userInfo + "@";
        out += *host;
        if (port) out += ":" + *port;
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// Empty pieces are kept as items, so that setQueryItems() can restore the query: "a&&b=" gives "a"
// without a value, an empty name without a value, and "b" with an empty value.
std::vector<UrlParts::QueryItem> UrlParts::queryItems() const {
    std::vector<QueryItem> items;
    // An empty query has no items; without this test the loop would return one with an empty name.
    if (!query || query->empty()) return items;
    std::string_view q = *query;
    std::size_t start = 0;
    while (true) {
        std::size_t end = q.find('&', start);
        std::string_view piece = q.substr(start, end == std::string_view::npos ? end : end - start);
        std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            items.push_back({std::string(piece), std::nullopt});
        else
            items.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

// Names and values must already be encoded, as they are joined unchanged. An empty list removes
// the query, and with it the "?".
void UrlParts::setQueryItems(const std::vector<QueryItem>& items) {
    if (items.empty()) {
        query.reset();
        return;
    }
    std::string q;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) q += '&';
        q += items[i].name;
        if (items[i].value) q += "=" + *items[i].value;
    }
    query = std::move(q);
}

std::optional<long> UrlParts::portNumber() const {
    // An empty port, as in "host:", is treated like none; std::stol would throw on it.
    if (!port || port->empty()) return std::nullopt;
    return std::stol(*port);  // at most 65535, checked when read
}

// Returns the part before the first colon, or everything if there is none, still encoded.
std::optional<std::string> UrlParts::user() const {
    if (!userInfo) return std::nullopt;
    return userInfo->substr(0, userInfo->find(':'));
}

// Yields nothing if any escape is broken, rather than a partly decoded text. A "+" is left as it
// is; turning it into a space is up to the caller.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        // Setting bit 0x20 lower-cases a letter, so "F" and "f" both give 15: "%2F" is 2 * 16 + 15
        // = 47, a slash.
        auto hex = [](char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
        out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    // Checked on the whole result, because one character may span several escapes: "%C3%A9" is
    // valid, "%C3" alone is not.
    if (!utf8::isValid(out)) return std::nullopt;
    return out;
}

// Leaves characters that are harmless inside a query value, but escapes "&" and "=", which
// separate items, and "+", which form decoding reads as a space: "a b&c" becomes "a%20b%26c".
std::string percentEncodeQueryPart(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        if (isUnreserved(ch) ||
            std::string_view("!$'()*,;:@/?").find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            // Unsigned, so that bytes above 0x7F shift to an index from 0 to 15 and not to a
            // negative one.
            unsigned char c = static_cast<unsigned char>(ch);
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace quorvant
