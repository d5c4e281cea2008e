// A strict reader of URI references (RFC 3986): every character must be allowed where it stands
// and every percent sign must start an escape. The parts keep their written (encoded) form so
// that a URL rebuilt from them reads exactly as it came.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

struct UrlParts {
    struct QueryItem {
        std::string name;                  // as written, still percent-encoded
        std::optional<std::string> value;  // none when the item has no "="
    };

    std::optional<std::string> scheme;
    std::optional<std::string> userInfo;  // before "@", encoded
    std::optional<std::string> host;      // encoded; present whenever there is an authority
    std::optional<std::string> port;      // digits as written (maybe none) after a port colon

    // The port number, none when absent or empty.
    std::optional<long> portNumber() const;
    std::string path;                     // encoded
    std::optional<std::string> query;     // without "?", encoded
    std::optional<std::string> fragment;  // without "#", encoded

    // Nothing when the text is not a URI reference.
    static std::optional<UrlParts> parse(std::string_view text);
    // The reference written back from its parts.
    std::string toString() const;

    // The query split at "&" and each piece at its first "="; empty when there is no query.
    std::vector<QueryItem> queryItems() const;
    void setQueryItems(const std::vector<QueryItem>& items);  // none removes the query

    // The user name (before the first ":" of the user info).
    std::optional<std::string> user() const;
};

// Percent-escapes decoded; nothing when an escape is malformed or the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// Every byte outside the unreserved set and "!$'()*,;:@/?" escaped, so the text stands as one
// query name or value ("&", "=", "+" and "#" are escaped).
std::string percentEncodeQueryPart(std::string_view text);

}  // namespace quorvant
