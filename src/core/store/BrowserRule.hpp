// The browser router's rules: links to a host (and its subdomains) open in a chosen browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/Json.hpp"
#include "core/util/Uuid.hpp"

namespace quorvant {

struct BrowserRule {
    Uuid id;
    std::string host;
    std::string bundleID;  // the desktop-entry id of the browser

    BrowserRule(std::string host, std::string bundleID);
    BrowserRule(Uuid id, std::string host, std::string bundleID);

    static constexpr const char* kStoreName = "browser-rules";

    // Whether this rule's host pattern covers the link's host.
    bool matches(std::string_view url) const;
    // The browser of the first matching rule in list order.
    static std::optional<std::string> browser(std::string_view url,
                                              const std::vector<BrowserRule>& rules);

    // The lower-cased host of a URL with an authority ("scheme://host…"); nothing without one.
    static std::optional<std::string> hostOf(std::string_view url);

    static std::optional<BrowserRule> fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const BrowserRule&) const = default;
};

}  // namespace quorvant
