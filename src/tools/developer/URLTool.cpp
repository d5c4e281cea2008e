/*
 * Takes URLs apart, strips tracking parameters, adds campaign parameters or turns a query string
 * into JSON. Cleaning and tagging work line by line and return the lines joined again; parsing
 * reads only the first line that isn't blank, and the JSON mode takes the raw text as one query.
 * UrlParts holds the parts still percent-encoded, so names are decoded only to be compared or
 * shown, and kept parameters go back exactly as they came.
 */
#include "tools/developer/URLTool.hpp"

#include <algorithm>
#include <set>

#include "core/json/Json.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/developer/UrlParts.hpp"

namespace quorvant {

namespace {

// Names are matched whole and after lower-casing, so a new entry must be in lower case. The "utm_"
// family is missing here because clean() catches it by prefix. The set is built on the first call
// and then shared.
const std::set<std::string>& trackers() {
    static const std::set<std::string> names = {
        "fbclid", "gclid",   "dclid",      "gbraid",      "wbraid", "msclkid", "mc_cid",  "mc_eid",
        "igshid", "si",      "yclid",      "_hsenc",      "_hsmi",  "mkt_tok", "ref_src", "ref_url",
        "spm",    "vero_id", "oly_enc_id", "oly_anon_id", "twclid", "ttclid",  "s_cid"};
    return names;
}

const char* const emDash = "—";

ModeSet utmOnly() {
    return std::set<std::string>{"utm"};
}

std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Trims each line and drops blank ones, so the result can have fewer lines than the input.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A start equal to the size is still a valid round: it reads the empty line after a final line
    // break, which is then dropped. The next start lies past the end and stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = whitespace::trim(std::string_view(text).substr(start, end - start));
        if (!line.empty()) lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

// Falls back to the encoded text when it holds a broken escape or doesn't decode to valid UTF-8:
// "%FF" is shown as "%FF".
std::string decodedOr(const std::string& encoded) {
    return percentDecode(encoded).value_or(encoded);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// Text that isn't a URL is returned unchanged instead of failing the other lines.
std::string clean(const std::string& line) {
    std::optional<UrlParts> url = UrlParts::parse(line);
    if (!url) return line;
    if (url->query) {
        std::vector<UrlParts::QueryItem> kept;
        for (const UrlParts::QueryItem& item : url->queryItems()) {
            // Decoded and lower-cased for the test only, so "UTM_Source" and "utm%5Fsource" are
            // caught as well.
            std::string name = asciiLower(decodedOr(item.name));
            if (name.rfind("utm_", 0) == 0 || trackers().count(name)) continue;
            kept.push_back(item);
        }
        // "id=42&utm_source=news&fbclid=abc123" is left with "id=42". If nothing survives, the "?"
        // goes too.
        url->setQueryItems(kept);
    }
    return url->toString();
}

std::string addCampaign(const std::string& line, const Params& params) {
    std::optional<UrlParts> url = UrlParts::parse(line);
    // UrlParts also reads relative references, so the scheme is asked for separately. A single bad
    // line throws and no lines are returned.
    if (!url || !url->scheme)
        throw ToolError::invalidInput(quote::input(line) + " isn’t a full URL.");
    // Parameters already starting with "utm_" are left out before the new ones are appended, so
    // running it again on its own output doesn't pile them up.
    std::vector<UrlParts::QueryItem> items;
    for (const UrlParts::QueryItem& item : url->queryItems())
        if (decodedOr(item.name).rfind("utm_", 0) != 0) items.push_back(item);
    // Each id is both the tool's parameter and the ending of the "utm_" name. Empty fields add
    // nothing; with all five empty, the old campaign parameters are simply removed.
    for (const char* id : {"source", "medium", "campaign", "term", "content"}) {
        const std::string& value = params.string(id);
        // Escaped so that a value holding "&" or "=" stays one value and adds no parameter.
        if (!value.empty())
            items.push_back({std::string("utm_") + id, percentEncodeQueryPart(value)});
    }
    url->setQueryItems(items);
    return url->toString();
}

// The pluses must be turned into spaces before decoding, or an escaped plus would be lost as well:
// "a+b%2Bc" gives "a b+c". If decoding fails, the text with spaces is used.
std::string decodeFormPart(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return percentDecode(spaced).value_or(spaced);
}

std::string queryAsJson(const std::string& text) {
    std::string_view q = unicode::trim(text);
    // Accepts a full URL or a bare query: everything up to the first "?" is cut off if there is
    // one, and then everything from "#".
    if (std::size_t mark = q.find('?'); mark != std::string_view::npos) q.remove_prefix(mark + 1);
    q = q.substr(0, q.find('#'));
    Json::Object map;
    std::size_t start = 0;
    while (start <= q.size()) {
        std::size_t end = q.find('&', start);
        if (end == std::string_view::npos) end = q.size();
        std::string_view piece = q.substr(start, end - start);
        start = end + 1;
        // Skips the empty pieces that "a=1&&b=2" or a trailing "&" would produce.
        if (piece.empty()) continue;
        // Only the first "=" splits, so "a=b=c" has the value "b=c"; a piece without one becomes a
        // key with an empty string.
        std::size_t eq = piece.find('=');
        std::string key = decodeFormPart(piece.substr(0, eq));
        std::string value =
            eq == std::string_view::npos ? "" : decodeFormPart(piece.substr(eq + 1));
        // A repeated key turns its value into an array: with "a=1&a=2&a=3" the first is stored as
        // a string, the second replaces it by a list of both, and the third is appended. Values
        // enter as strings, so a value that isn't a string is such a list.
        auto existing = std::find_if(map.begin(), map.end(),
                                     [&](const auto& member) { return member.first == key; });
        if (existing == map.end()) {
            map.emplace_back(std::move(key), Json(std::move(value)));
        } else if (existing->second.isString()) {
            // The old value must be copied into the list before the list takes its place.
            Json list = Json::emptyArray();
            list.push(existing->second);
            list.push(Json(std::move(value)));
            existing->second = std::move(list);
        } else {
            existing->second.push(Json(std::move(value)));
        }
    }
    return Json(std::move(map)).write({.pretty = true, .sortedKeys = true}).value_or("");
}

std::string describe(const std::vector<std::string>& lines) {
    std::optional<UrlParts> url;
    if (!lines.empty()) url = UrlParts::parse(lines.front());
    if (!url) throw ToolError::invalidInput("Not a URL.");
    // A dash stands for a part that is absent.
    auto decoded = [](const std::optional<std::string>& part) {
        return part ? decodedOr(*part) : std::string(emDash);
    };
    std::vector<std::string> rows = {
        "Scheme    " + (url->scheme ? *url->scheme : std::string(emDash)),
        "User      " + decoded(url->user()),
        "Host      " + decoded(url->host && !url->host->empty() ? url->host : std::nullopt),
        "Port      " +
            (url->portNumber() ? std::to_string(*url->portNumber()) : std::string("default")),
        "Path      " + (url->path.empty() ? std::string("/") : decodedOr(url->path)),
        "Fragment  " + decoded(url->fragment)};
    std::vector<UrlParts::QueryItem> items = url->queryItems();
    if (!items.empty()) {
        rows.emplace_back();
        rows.emplace_back("Query");
        for (const UrlParts::QueryItem& item : items)
            rows.push_back("  " + decodedOr(item.name) + " = " +
                           (item.value ? decodedOr(*item.value) : std::string()));
    }
    return joinLines(rows);
}

}  // namespace

URLTool::URLTool()
    : TextTool(
          {.id = URLTool::kId,
           .title = "URL",
           .symbol = "link",
           .category = ToolCategory::developer,
           .summary = "Parse a URL, strip tracking parameters, or convert query strings to JSON.",
           .keywords = {"parse", "query string", "utm", "clean", "tracking", "params", "fbclid"},
           .modes = {{"parse", "Parse"},
                     {"clean", "Remove tracking"},
                     {"query", "Query → JSON"},
                     {"utm", "Build UTM link"}},
           .parameters = {ToolParameter::text("source", "utm_source", "", "newsletter", utmOnly()),
                          ToolParameter::text("medium", "utm_medium", "", "email", utmOnly()),
                          ToolParameter::text("campaign", "utm_campaign", "", "spring_sale",
                                              utmOnly()),
                          ToolParameter::text("term", "utm_term", "", "", utmOnly()),
                          ToolParameter::text("content", "utm_content", "", "", utmOnly())},
           .sample =
               "https://shop.example.com/item?id=42&utm_source=news&utm_medium=email&fbclid=abc123",
           .modeSamples = {{"utm", "https://example.com/pricing"},
                           {"query", "https://example.com/search?q=mac+tools&page=2&sort=new"}}}) {}

std::string URLTool::run(const std::string& text, const std::string& mode,
                         const Params& params) const {
    std::vector<std::string> lines = linesOf(text);
    if (mode == "clean") {
        for (std::string& line : lines) line = clean(line);
        return joinLines(lines);
    }
    if (mode == "utm") {
        for (std::string& line : lines) line = addCampaign(line, params);
        return joinLines(lines);
    }
    // Gets the raw text, not the trimmed lines, because queryAsJson() does its own trimming.
    if (mode == "query") return queryAsJson(text);
    if (mode == "parse") return describe(lines);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
