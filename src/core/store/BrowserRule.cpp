/*
 * Picks a browser for a link by comparing the link's host with each rule's host pattern. browser
 * asks matches for one rule after another, and matches gets the link's host from hostOf, so a text
 * without a usable host fits no rule. Both sides are lower-cased before they are compared.
 * fromJson and toJson carry a rule, with its id, to and from its stored form.
 */
#include "core/store/BrowserRule.hpp"

#include "core/util/Whitespace.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

bool isSchemeChar(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

}  // namespace

// Gives a new rule a random id; fromJson uses the constructor below to keep the stored one.
BrowserRule::BrowserRule(std::string host, std::string bundleID)
    : BrowserRule(Uuid::random(), std::move(host), std::move(bundleID)) {}

BrowserRule::BrowserRule(Uuid id, std::string host, std::string bundleID)
    : id(id), host(std::move(host)), bundleID(std::move(bundleID)) {}

std::optional<std::string> BrowserRule::hostOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(url[i], i == 0)) return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    // A bracketed IPv6 address contains colons itself, so it is cut at the bracket, not at a
    // colon: "[::1]:80" gives "::1".
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return unicode::toLower(host);
}

bool BrowserRule::matches(std::string_view url) const {
    const std::string lowered = unicode::toLower(host);
    const std::string_view trimmed = whitespace::trim(lowered);
    // One pass over the text, as a plain replacement of every "*." would make it.
    std::string pattern;
    // Removed text isn't scanned again, so "**..a" becomes "*.a", not "a".
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed.substr(i, 2) == "*.") {
            ++i;
            continue;
        }
        pattern += trimmed[i];
    }
    const auto linkHost = hostOf(url);
    if (!linkHost) return false;
    if (pattern == "*" || pattern == *linkHost) return true;
    // The leading dot keeps the match on a label border: "*.example.com" becomes "example.com" and
    // covers "mail.example.com" but not "badexample.com".
    const std::string suffix = "." + pattern;
    return linkHost->ends_with(suffix);
}

std::optional<std::string> BrowserRule::browser(std::string_view url,
                                                const std::vector<BrowserRule>& rules) {
    // Order decides: a "*" rule placed first hides the rules after it for every link with a host.
    for (const auto& rule : rules) {
        if (rule.matches(url)) return rule.bundleID;
    }
    return std::nullopt;
}

std::optional<BrowserRule> BrowserRule::fromJson(const Json& json) {
    const Json* id = json.find("id");
    const Json* host = json.find("host");
    const Json* bundle = json.find("bundleID");
    if (!id || !host || !bundle || !id->string() || !host->string() || !bundle->string())
        return std::nullopt;
    auto uuid = Uuid::parse(*id->string());
    if (!uuid) return std::nullopt;
    return BrowserRule(*uuid, *host->string(), *bundle->string());
}

Json BrowserRule::toJson() const {
    return Json(Json::Object{{"bundleID", bundleID}, {"host", host}, {"id", id.upper()}});
}

}  // namespace quorvant
