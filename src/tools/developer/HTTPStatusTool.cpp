/*
 * Searches a fixed table of HTTP status codes and lists the matching rows as text. The query is
 * trimmed and lower-cased, then tested against each row's code, name and description, and the hits
 * are joined in table order. The table is constant and a run keeps no state, so the result depends
 * on the query alone.
 */
#include "tools/developer/HTTPStatusTool.hpp"

#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = HTTPStatusTool::kId,
            .title = "HTTP status codes",
            .symbol = "globe",
            .category = ToolCategory::developer,
            .summary = "Look up a status code or search by name.",
            .keywords = {"status code", "404", "500", "reference", "response"},
            .modes = {{"lookup", "Look up"}},
            .sample = "404"};
}

}  // namespace

// Rows stand in ascending code order, and results come out in the order found here. The count is
// also part of the declaration in the header, so change both when adding or removing a row. Too
// many rows don't compile, but too few do: the rest would be zero-filled, with null names and
// descriptions that run can't read.
const std::array<HTTPStatusTool::Code, 41> HTTPStatusTool::codes = {{
    {100, "Continue", "Keep sending the request body."},
    {101, "Switching Protocols", "Upgrading, e.g. to WebSocket."},
    {200, "OK", "Success."},
    {201, "Created", "A new resource was created."},
    {202, "Accepted", "Queued for processing."},
    {204, "No Content", "Success with no body."},
    {206, "Partial Content", "Range request fulfilled."},
    {301, "Moved Permanently", "Use the new URL from now on."},
    {302, "Found", "Temporary redirect."},
    {303, "See Other", "Fetch the result with GET elsewhere."},
    {304, "Not Modified", "Use your cached copy."},
    {307, "Temporary Redirect", "Redirect, keep the method."},
    {308, "Permanent Redirect", "Permanent, keep the method."},
    {400, "Bad Request", "Malformed request."},
    {401, "Unauthorized", "Authentication required or failed."},
    {403, "Forbidden", "Authenticated but not allowed."},
    {404, "Not Found", "Nothing at this URL."},
    {405, "Method Not Allowed", "This URL doesn’t support that method."},
    {406, "Not Acceptable", "Can’t produce the requested format."},
    {408, "Request Timeout", "The client took too long."},
    {409, "Conflict", "Conflicts with current state."},
    {410, "Gone", "Removed permanently."},
    {411, "Length Required", "Send Content-Length."},
    {412, "Precondition Failed", "If-* header check failed."},
    {413, "Content Too Large", "Body too big."},
    {414, "URI Too Long", "URL too long."},
    {415, "Unsupported Media Type", "Wrong Content-Type."},
    {418, "I’m a teapot", "RFC 2324 joke."},
    {422, "Unprocessable Content", "Valid syntax, invalid data."},
    {425, "Too Early", "Replay risk."},
    {428, "Precondition Required", "Send a conditional request."},
    {429, "Too Many Requests", "Rate limited. See Retry-After."},
    {431, "Request Header Fields Too Large", "Headers too big."},
    {451, "Unavailable For Legal Reasons", "Blocked for legal reasons."},
    {500, "Internal Server Error", "Generic server failure."},
    {501, "Not Implemented", "Server doesn’t support this."},
    {502, "Bad Gateway", "Upstream returned an invalid response."},
    {503, "Service Unavailable", "Overloaded or down for maintenance."},
    {504, "Gateway Timeout", "Upstream took too long."},
    {505, "HTTP Version Not Supported", "Unsupported HTTP version."},
    {511, "Network Authentication Required", "Captive portal."},
}};

HTTPStatusTool::HTTPStatusTool() : TextTool(makeDeclaration()) {}

std::string HTTPStatusTool::run(const std::string& text, const std::string&, const Params&) const {
    // Names and descriptions are lower-cased in the loop as well, so case doesn't matter on either
    // side.
    const std::string query = unicode::toLower(unicode::trim(text));
    std::string out;
    for (const auto& row : codes) {
        const std::string code = std::to_string(row.code);
        // An empty query selects the whole table. Codes match only from their first digit, so "40"
        // finds 400 to 408, while words match anywhere: "redirect" finds 302 by its description
        // and 307 and 308 by name, and "moved" finds both 301 and 410, whose description has
        // "Removed".
        bool selected = query.empty() || code.starts_with(query) ||
                        unicode::toLower(row.name).find(query) != std::string::npos ||
                        unicode::toLower(row.description).find(query) != std::string::npos;
        if (!selected) continue;
        // The break goes before each entry except the first, so the result has no trailing
        // newline.
        if (!out.empty()) out += '\n';
        // Three digits and two spaces make five columns, so the five-space indent sets the
        // description right under the name.
        out += code + "  " + row.name + "\n     " + row.description;
    }
    // No match is an ordinary result, not a ToolError.
    return out.empty() ? "No status code matches." : out;
}

}  // namespace quorvant
