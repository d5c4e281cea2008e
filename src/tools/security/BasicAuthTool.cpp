#include "tools/security/BasicAuthTool.hpp"

#include "base/Utf8.hpp"
#include "core/util/Base64.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// The text without one leading token; a word token must stand alone, so Base64 that merely
// begins with the same letters is left whole.
std::string_view dropLeading(std::string_view s, std::string_view token, bool word) {
    s = unicode::trim(s);
    if (!s.starts_with(token)) return s;
    std::string_view rest = s.substr(token.size());
    if (word && !rest.empty() && unicode::trim(rest).size() == rest.size()) return s;
    return unicode::trim(rest);
}

}  // namespace

BasicAuthTool::BasicAuthTool()
    : TextTool({.id = BasicAuthTool::kId,
                .title = "Basic auth header",
                .symbol = "person.badge.key",
                .category = ToolCategory::security,
                .summary = "Build or decode an HTTP Basic Authorization header.",
                .keywords = {"authorization", "header", "http", "credentials"},
                .modes = {{"build", "Build"}, {"decode", "Decode"}},
                .parameters = {ToolParameter::text("user", "Username", "", "",
                                                   std::set<std::string>{"build"}),
                               ToolParameter::secret("pass", "Password",
                                                     std::set<std::string>{"build"})},
                .sample = "anna:kiwi",
                .modeSamples = {{"decode", "Basic YW5uYTpraXdp"}}},
               /*needsInput=*/false) {}

std::string BasicAuthTool::run(const std::string& text, const std::string& mode,
                               const Params& params) const {
    if (mode == "build") {
        return "Authorization: Basic " +
               base64::encode(params.string("user") + ":" + params.string("pass"));
    }
    // Only a leading header name and a leading scheme word are dropped; the value itself is
    // left alone, since Base64 may contain the letters "Basic".
    std::string_view value = dropLeading(dropLeading(text, "Authorization:", false), "Basic", true);
    auto bytes = base64::decode(value);
    const std::string_view decoded =
        bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())
              : std::string_view();
    if (!bytes || !utf8::isValid(decoded)) throw ToolError::invalidInput("Not a Basic auth value.");
    const auto colon = decoded.find(':');
    const std::string_view user = decoded.substr(0, colon);
    const std::string_view pass =
        colon == std::string_view::npos ? std::string_view() : decoded.substr(colon + 1);
    return "Username  " + std::string(user) + "\nPassword  " + std::string(pass);
}

}  // namespace quorvant
