/*
 * Reads a curl command line and writes the same request as source code or as a command for another
 * client. `run` hands the text to `parse`, which splits it into words through `forEachWord` and
 * folds the options into a `Req`; the generator for the chosen mode then prints that `Req`.
 * Reading and writing meet only in the `Req`, so a new curl option belongs in `parse`, while a new
 * target needs a generator, a mode entry in the constructor and a branch in `run`. Text from the
 * request reaches the output through `Q`, `shellWord` or `apostropheQuoted`, which keep it a
 * single literal or word.
 */
#include "tools/developer/CurlTool.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "core/util/Base64.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Bytes of the white-space character (line breaks included) that starts `s`, or 0.
std::size_t spaceLength(std::string_view s) {
    // Reads the first byte unchecked, so `s` must not be empty. The range from tab to carriage
    // return covers the ASCII line breaks too.
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    // The lead byte gives the sequence length; a stray continuation byte or a sequence cut short
    // by the end of the text counts as no space.
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte: for E2 80 83, n is 3, E2 & 0x0F gives 2,
    // and the loop builds 0x80 and then 0x2003.
    char32_t cp = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    return unicode::isWhiteSpace(cp) ? n : 0;
}

// Appends the UTF-8 character that starts at `at` whole, so a multi-byte character is never
// split by the quoting state machine.
std::size_t characterLength(std::string_view s, std::size_t at) {
    // Returns only a length and leaves the copying to the caller. An impossible lead byte counts
    // as 1, so a walk over malformed text still moves forward.
    unsigned char c = static_cast<unsigned char>(s[at]);
    std::size_t n = c < 0x80             ? 1
                    : (c & 0xE0) == 0xC0 ? 2
                    : (c & 0xF0) == 0xE0 ? 3
                    : (c & 0xF8) == 0xF0 ? 4
                                         : 1;
    // Keeps a character cut off by the end of the text from carrying the caller's index past it.
    return std::min(n, s.size() - at);
}

// A double-quoted literal that every target language reads back as the same text: backslash,
// double quote, line feed and carriage return are escaped (a raw carriage return ends the line,
// and with it the literal, in several of them).
std::string Q(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // The escaped characters are all ASCII, so the bytes of a multi-byte UTF-8 character
            // pass through here unchanged.
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The text inside apostrophes for a POSIX shell: each apostrophe closes the quote, is written
// escaped and reopens it.
std::string apostropheQuoted(std::string_view text) {
    // For example, it's becomes 'it'\''s', and an empty text becomes '', which the shell still
    // counts as a word.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// One shell word: bare when every character is harmless to the shell, else quoted, so a pasted
// line cannot start another command or expand anything.
std::string shellWord(std::string_view word) {
    // An empty word has to be quoted: written bare it would vanish and the words after it would
    // move up one place.
    bool bare = !word.empty() && word[0] != '-';
    for (char c : word) {
        // Compares ASCII ranges by hand, so no locale plays a part and non-ASCII bytes lead to
        // quoting. A URL with "?" or "&" is quoted as well, since neither is in the list.
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
        if (!safe) bare = false;
    }
    return bare ? std::string(word) : apostropheQuoted(word);
}

std::string upper(std::string_view s) {
    return unicode::toUpper(s);
}

std::string fetchCode(const CurlTool::Req& r) {
    // The options are collected first and joined afterwards, so commas stand only between those
    // present. The method is always there, which keeps the list from being empty.
    std::vector<std::string> lines = {"  method: " + Q(r.method)};
    if (!r.headers.empty()) {
        std::string block = "  headers: {\n";
        for (std::size_t i = 0; i < r.headers.size(); ++i) {
            if (i) block += ",\n";
            block += "    " + Q(r.headers[i].first) + ": " + Q(r.headers[i].second);
        }
        lines.push_back(block + "\n  }");
    }
    if (r.body) lines.push_back("  body: " + Q(*r.body));
    std::string out = "const res = await fetch(" + Q(r.url) + ", {\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += ",\n";
        out += lines[i];
    }
    return out + "\n});\nconst data = await res.text();";
}

// `headers` and `data` are defined only when the request has them, and the call names them under
// the same conditions; the two sets of tests must stay in step or the script would use an
// undefined name.
std::string pythonCode(const CurlTool::Req& r) {
    std::string out = "import requests\n\n";
    if (!r.headers.empty()) {
        out += "headers = {\n";
        for (std::size_t i = 0; i < r.headers.size(); ++i) {
            if (i) out += "\n";
            out += "    " + Q(r.headers[i].first) + ": " + Q(r.headers[i].second) + ",";
        }
        out += "\n}\n\n";
    }
    if (r.body) out += "data = " + Q(*r.body) + "\n\n";
    out += "response = requests.request(" + Q(r.method) + ", " + Q(r.url);
    if (!r.headers.empty()) out += ", headers=headers";
    if (r.body) out += ", data=data";
    return out + ")\nprint(response.status_code, response.text)";
}

std::string goCode(const CurlTool::Req& r) {
    std::string out = "package main\n\nimport (\n\t\"fmt\"\n\t\"io\"\n\t\"net/http\"\n";
    // Go refuses to compile an unused import, so "strings" is imported only when the body needs
    // `strings.NewReader`.
    if (r.body) out += "\t\"strings\"\n";
    out += ")\n\nfunc main() {\n";
    out += "\treq, err := http.NewRequest(" + Q(r.method) + ", " + Q(r.url) + ", " +
           (r.body ? "strings.NewReader(" + Q(*r.body) + ")" : std::string("nil")) + ")\n";
    out += "\tif err != nil {\n\t\tpanic(err)\n\t}\n";
    for (const auto& [name, value] : r.headers)
        out += "\treq.Header.Set(" + Q(name) + ", " + Q(value) + ")\n";
    out +=
        "\tresp, err := http.DefaultClient.Do(req)\n\tif err != nil {\n\t\tpanic(err)\n\t}\n"
        "\tdefer resp.Body.Close()\n\tbody, _ := io.ReadAll(resp.Body)\n"
        "\tfmt.Println(resp.Status, string(body))\n}";
    return out;
}

std::string httpieCommand(const CurlTool::Req& r) {
    std::string out;
    // HTTPie takes a raw request body from standard input, so the body is piped in ahead of the
    // command.
    if (r.body) out = "echo " + apostropheQuoted(*r.body) + " | ";
    out += "http " + shellWord(r.method) + " " + shellWord(r.url);
    // Appended apart: GCC 12 misreports " " + std::string (-Wrestrict).
    for (const auto& [name, value] : r.headers)
        (out += ' ') += apostropheQuoted(name + ":" + value);
    return out;
}

std::string swiftCode(const CurlTool::Req& r) {
    std::string out = "var request = URLRequest(url: URL(string: " + Q(r.url) + ")!)\n" +
                      "request.httpMethod = " + Q(r.method) + "\n";
    for (const auto& [name, value] : r.headers)
        out += "request.setValue(" + Q(value) + ", forHTTPHeaderField: " + Q(name) + ")\n";
    // `httpBody` holds bytes rather than a string, hence the UTF-8 conversion in the generated
    // line.
    if (r.body) out += "request.httpBody = " + Q(*r.body) + ".data(using: .utf8)\n";
    return out + "let (data, response) = try await URLSession.shared.data(for: request)";
}

// Narrows the view without copying, so the result is valid only as long as the caller's text.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// The mode ids listed here must match the strings `run` compares, or a listed mode would end in
// the unknown-mode error.
CurlTool::CurlTool()
    : TextTool(
          {.id = CurlTool::kId,
           .title = "cURL converter",
           .symbol = "terminal",
           .category = ToolCategory::developer,
           .summary = "Convert a curl command to fetch, Python requests, Go, HTTPie or Swift.",
           .keywords = {"curl", "fetch", "python", "requests", "http", "convert", "go", "httpie"},
           .modes = {{"fetch", "JavaScript fetch"},
                     {"python", "Python requests"},
                     {"go", "Go"},
                     {"httpie", "HTTPie"},
                     {"swift", "Swift URLSession"}},
           .sample = "curl -X POST https://api.example.com/v1/items -H 'Content-Type: "
                     "application/json' -H "
                     "'Authorization: "
                     "Bearer TOKEN' -d '{\"name\":\"Lamp\"}'"}) {}

namespace {

// Walks the words of a command line after shell quoting and hands each to `emit`, stopping when
// it returns false: the first word alone tells a curl command apart, so other text is refused
// without splitting all of it. A backslash before a line feed (a line continuation) reads as a
// space where it stands.
void forEachWord(std::string_view text, const std::function<bool(std::string&&)>& emit) {
    std::string word;
    // Remembers that a quote was opened in this word, so that '' or "" still yields an empty word
    // although no character was collected.
    bool started = false;
    char quote = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size();) {
        // Backslash and line feed are consumed together as two bytes but handled as one space,
        // which ends a word outside quotes and is kept as a space inside them.
        const bool continuation = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n';
        std::size_t n = continuation ? 2 : characterLength(text, i);
        std::string_view ch = continuation ? std::string_view(" ") : text.substr(i, n);
        char c = ch[0];
        if (escaped) {
            word += ch;
            escaped = false;
        } else if (c == '\\' && quote != '\'') {
            // The backslash itself is dropped and the next character taken literally, in double
            // quotes too: "a\"b" gives a"b. Between apostrophes a backslash is ordinary text.
            escaped = true;
        } else if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += ch;
        } else if (c == '\'' || c == '"') {
            quote = c;
            started = true;
        } else if (std::size_t space = continuation ? 2 : spaceLength(text.substr(i))) {
            // Reached only outside quotes, so 'A: b' stays one word. In a run of spaces nothing
            // has been collected after the first, and no empty words come out.
            if ((started || !word.empty()) && !emit(std::move(word))) return;
            word.clear();
            started = false;
            // Skips the full width of the space, which may take several bytes in UTF-8.
            n = space;
        } else {
            word += ch;
        }
        i += n;
    }
    // The last word has no space after it to end it. Text inside a quote that was never closed is
    // handed over here as well.
    if (started || !word.empty()) emit(std::move(word));
}

}  // namespace

std::vector<std::string> CurlTool::tokenize(std::string_view input) {
    std::vector<std::string> words;
    forEachWord(input, [&](std::string&& word) {
        words.push_back(std::move(word));
        return true;
    });
    return words;
}

CurlTool::Req CurlTool::parse(std::string_view text) {
    text = unicode::trim(text);
    bool isCurl = false;
    // Looks at the first word only; with no word at all the callback never runs and `isCurl` stays
    // false.
    forEachWord(text, [&](std::string&& word) {
        isCurl = word == "curl";
        return false;
    });
    if (!isCurl) throw ToolError::invalidInput("Input must start with “curl”.");
    std::vector<std::string> words = tokenize(text);
    // Options without a counterpart in `Req` that take a value. The value must be consumed with
    // them: in "curl -o out.html URL", out.html would otherwise be taken as the address.
    static const std::array<std::string_view, 7> skipped = {
        "-o", "--output", "-e", "--referer", "-m", "--max-time", "--connect-timeout"};
    Req req;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Advances `i`, so the loop never sees an option's value as a word of its own. An option
        // at the very end gets an empty value.
        auto value = [&]() -> std::string {
            if (i + 1 >= words.size()) return {};
            return words[++i];
        };
        // Makes -X and -d work in either order: "-X PUT -d a" keeps PUT, and "-d a -X PUT" goes to
        // POST first and is then overwritten.
        auto postUnlessChanged = [&] {
            if (req.method == "GET") req.method = "POST";
        };
        if (w == "-X" || w == "--request") {
            req.method = upper(value());
        } else if (w == "-H" || w == "--header") {
            std::string header = value();
            // Splits at the first colon only, so "Host: a:80" gives "Host" and "a:80". A header
            // without a colon is left out.
            std::size_t colon = header.find(':');
            if (colon != std::string::npos)
                req.headers.emplace_back(
                    header.substr(0, colon),
                    std::string(trimBlanks(std::string_view(header).substr(colon + 1))));
        } else if (w == "-d" || w == "--data" || w == "--data-raw" || w == "--data-binary" ||
                   w == "--data-ascii") {
            std::string data = value();
            // Repeated data options join as curl joins them: "-d a=1 -d b=2" gives a=1&b=2.
            req.body = req.body ? *req.body + "&" + data : data;
            postUnlessChanged();
        } else if (w == "--json") {
            req.body = value();
            req.headers.emplace_back("Content-Type", "application/json");
            postUnlessChanged();
        } else if (w == "-u" || w == "--user") {
            // Basic authentication encodes user and password as one text, with the colon between
            // them already part of the option's value.
            req.headers.emplace_back("Authorization", "Basic " + base64::encode(value()));
        } else if (w == "-A" || w == "--user-agent") {
            req.headers.emplace_back("User-Agent", value());
        } else if (w == "-b" || w == "--cookie") {
            req.headers.emplace_back("Cookie", value());
        } else if (w == "-I" || w == "--head") {
            req.method = "HEAD";
        } else if (w == "--url") {
            req.url = value();
        } else if (std::find(skipped.begin(), skipped.end(), w) != skipped.end()) {
            // Called only to step over the value.
            value();
        } else if (req.url.empty() && (w.empty() || w[0] != '-')) {
            // The first word that is neither an option nor an option's value becomes the URL, and
            // later ones are ignored. Options matched by no branch above also end up here and have
            // no effect.
            req.url = w;
        }
    }
    // Also catches a --url whose value is empty or missing.
    if (req.url.empty()) throw ToolError::invalidInput("No URL found.");
    return req;
}

std::string CurlTool::run(const std::string& text, const std::string& mode, const Params&) const {
    // Blank input gives an empty result, where `parse` would throw for the missing "curl".
    if (unicode::trim(text).empty()) return "";
    Req req = parse(text);
    if (mode == "fetch") return fetchCode(req);
    if (mode == "python") return pythonCode(req);
    if (mode == "go") return goCode(req);
    if (mode == "httpie") return httpieCommand(req);
    if (mode == "swift") return swiftCode(req);
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
