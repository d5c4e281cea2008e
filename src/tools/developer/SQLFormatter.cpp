/*
 * Rewrites SQL either as indented lines or as one compact line, working on tokens rather than a
 * parsed grammar. The text is copied once and cut into views of that copy, and keywords are raised
 * to upper case inside it, so the views show the change without being rebuilt. The views then go
 * to the line layout or are joined with single spaces and tightened around commas and parentheses.
 * The copy must therefore keep its length and outlive the views.
 */
#include "tools/developer/SQLFormatter.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/util/Whitespace.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Words raised to upper case, stored in lower case because lookups go through lower(). The words
// of the clauses below are listed here too, so that a clause standing alone is already raised when
// layOut writes it.
const std::unordered_set<std::string>& keywordSet() {
    static const std::unordered_set<std::string> words = {
        "select",    "from",    "where",      "and",      "or",    "not",    "in",      "is",
        "null",      "as",      "on",         "join",     "left",  "right",  "inner",   "outer",
        "full",      "cross",   "group",      "by",       "order", "having", "limit",   "offset",
        "insert",    "into",    "values",     "update",   "set",   "delete", "create",  "table",
        "drop",      "alter",   "index",      "distinct", "case",  "when",   "then",    "else",
        "end",       "asc",     "desc",       "union",    "all",   "like",   "between", "exists",
        "returning", "with",    "count",      "sum",      "avg",   "min",    "max",     "primary",
        "key",       "default", "references", "foreign",  "unique"};
    return words;
}

// Phrases that start a line. Two-word entries are matched with exactly one space, which is how
// layOut joins neighbouring tokens.
const std::unordered_set<std::string>& clauseSet() {
    static const std::unordered_set<std::string> clauses = {
        "select",      "from",      "where",       "group by",   "order by",  "having",
        "limit",       "offset",    "insert into", "values",     "update",    "set",
        "delete from", "left join", "right join",  "inner join", "full join", "cross join",
        "join",        "union all", "union",       "on",         "returning", "with"};
    return clauses;
}

// Changes ASCII letters only, so the byte length stays the same and other UTF-8 bytes pass through
// untouched.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Like lower, keeps the byte length, which run relies on when it writes the result back over the
// token.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Bytes of the white-space character (line breaks included) that starts `s`, or 0.
std::size_t spaceLength(std::string_view s) {
    // `s` must not be empty. Tab to carriage return covers the ASCII line breaks.
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    // The UTF-8 forms of next line (U+0085), line separator (U+2028) and paragraph separator
    // (U+2029), which take 2, 3 and 3 bytes.
    if (s.substr(0, 2) == "\xC2\x85" || s.substr(0, 3) == "\xE2\x80\xA8" ||
        s.substr(0, 3) == "\xE2\x80\xA9")
        return s[0] == '\xC2' ? 2 : 3;
    return whitespace::leadingLength(s);
}

void trimTrailingBlanks(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// One pass from left to right into a new string, so a long text isn't shifted at each hit and
// inserted text isn't searched again. `from` must not be empty, or the search would never advance.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(s, at, hit - at);
        out += to;
    }
    out.append(s, at);
    s = std::move(out);
}

// Each line break repeats the indentation of its depth, so deep nesting in a long text grows
// the result with the square of its length. Flat statements indent a few spaces a token;
// past this budget the nesting is refused before it fills the memory.
constexpr std::size_t kIndentBudget = std::size_t{128} << 20;
constexpr std::size_t kIndentPerToken = 8;

// Expects keywords already in upper case: the lowered copies serve for comparison, and apart from
// two-word clauses the tokens are written as they stand. For example, "SELECT a, b FROM t" puts
// "b" on a second line, indented by two, and "FROM t" on a third.
std::string layOut(const std::vector<std::string_view>& tokens) {
    std::string out;
    std::size_t depth = 0;
    std::size_t indentLeft = kIndentBudget + kIndentPerToken * tokens.size();
    auto indent = [&](std::size_t count) {
        // Compared before subtracting, because the unsigned budget would wrap around to a huge
        // value.
        if (count > indentLeft)
            throw ToolError::invalidInput("The SQL is nested too deeply to format.");
        indentLeft -= count;
        out.append(count, ' ');
    };
    auto breakLine = [&](std::size_t extra) {
        // Tokens leave a space behind them, which would otherwise end the finished line.
        trimTrailingBlanks(out);
        out += '\n';
        indent(2 * depth + extra);
    };
    for (std::size_t i = 0; i < tokens.size();) {
        std::string word = lower(tokens[i]);
        if (i + 1 < tokens.size()) {
            // Pairs are tried before single words and consume both tokens, so the "from" of
            // "delete from" doesn't open a line of its own.
            std::string pair = word + " " + lower(tokens[i + 1]);
            if (clauseSet().count(pair)) {
                if (!out.empty()) breakLine(0);
                out += upper(pair);
                out += ' ';
                i += 2;
                continue;
            }
        }
        // "on" is held back so that a join's condition stays on the join's line.
        if (clauseSet().count(word) && word != "on") {
            if (!out.empty()) breakLine(0);
            out += tokens[i];
            out += ' ';
        } else if (word == "and" || word == "or") {
            breakLine(2);
            out += tokens[i];
            out += ' ';
        } else if (word == ",") {
            trimTrailingBlanks(out);
            out += ',';
            out += '\n';
            indent(2 * depth + 2);
        } else if (word == "(") {
            out += '(';
            ++depth;
        } else if (word == ")") {
            // A stray closing parenthesis leaves the depth at 0, as the unsigned count would wrap
            // below it.
            if (depth > 0) --depth;
            trimTrailingBlanks(out);
            out += ") ";
        } else if (word == ";") {
            // The clause that follows adds its own break, so two statements end up with a blank
            // line between them.
            trimTrailingBlanks(out);
            out += ";\n";
        } else {
            out += tokens[i];
            out += ' ';
        }
        ++i;
    }
    // Every line loses its trailing white space, then the whole loses blank ends; both in place,
    // as the text only ever shortens.
    std::size_t kept = 0;
    // `start` reads and `kept` writes. Lines never grow, so the write position doesn't overtake
    // the read position.
    std::size_t start = 0;
    while (true) {
        std::size_t end = out.find('\n', start);
        std::string_view line(out.data() + start,
                              (end == std::string::npos ? out.size() : end) - start);
        while (!line.empty()) {
            std::size_t n = whitespace::trailingLength(line);
            // These three are tested apart for when trailingLength reports nothing to strip.
            if (n == 0 && (line.back() == '\r' || line.back() == '\v' || line.back() == '\f'))
                n = 1;
            if (n == 0) break;
            line.remove_suffix(n);
        }
        std::copy(line.begin(), line.end(), out.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += line.size();
        if (end == std::string::npos) break;
        out[kept++] = '\n';
        start = end + 1;
    }
    out.resize(kept);
    // The trimmed view points into `out`, so its offset is taken before `out` changes. The tail is
    // cut first, while that offset still counts from the old front.
    const std::string_view trimmed = unicode::trim(out);
    const auto from = static_cast<std::size_t>(trimmed.data() - out.data());
    out.resize(from + trimmed.size());
    out.erase(0, from);
    return out;
}

// The tokens of `text` as views into it: every token is a stretch of the text as written.
std::vector<std::string_view> tokenViews(std::string_view text) {
    // `begin` and `open` describe the token being gathered, and `quote` holds the mark that will
    // close it, or 0 outside quotes. Operators don't split a word, so "a=1" is one token.
    std::vector<std::string_view> tokens;
    std::size_t begin = 0;
    bool open = false;
    char quote = 0;
    auto flush = [&](std::size_t end) {
        if (open && end > begin) tokens.push_back(text.substr(begin, end - begin));
        open = false;
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (quote) {
            // Stepping first puts the closing mark inside the token. Other quote marks met here
            // are ordinary characters.
            ++i;
            if (c == quote) {
                flush(i);
                quote = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            flush(i);
            begin = i++;
            open = true;
            quote = c;
            continue;
        }
        if (std::size_t n = spaceLength(text.substr(i))) {
            flush(i);
            i += n;
            continue;
        }
        // Each of these is a token by itself, even without spaces: "count(id)" gives "count", "(",
        // "id" and ")".
        if (c == '(' || c == ')' || c == ',' || c == ';') {
            flush(i);
            tokens.push_back(text.substr(i++, 1));
            continue;
        }
        if (!open) {
            begin = i;
            open = true;
        }
        ++i;
    }
    // Closes a last word that no space follows, and takes an unclosed quote through to the end of
    // the text.
    flush(text.size());
    return tokens;
}

}  // namespace

SQLFormatter::SQLFormatter()
    : TextTool(
          {.id = SQLFormatter::kId,
           .title = "SQL formatter",
           .symbol = "cylinder",
           .category = ToolCategory::developer,
           .summary = "Format or minify SQL. Uppercases keywords and breaks clauses onto lines.",
           .keywords = {"sql", "query", "beautify", "pretty", "minify"},
           .modes = {{"format", "Format"}, {"minify", "Minify"}},
           .sample =
               "select id, name, email from users where active = 1 and created_at > '2026-01-01' "
               "order by name"}) {}

// Returns copies that don't depend on the life of `text`, with the case left as written.
std::vector<std::string> SQLFormatter::tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    for (std::string_view token : tokenViews(text)) tokens.emplace_back(token);
    return tokens;
}

std::string SQLFormatter::run(const std::string& text, const std::string& mode,
                              const Params&) const {
    // Tokens are views into one copy of the text, whose keywords are raised in place: a list of
    // separate strings would take several times the text for short words.
    std::string source = text;
    const std::vector<std::string_view> tokens = tokenViews(source);
    for (std::string_view token : tokens) {
        // A quoted token carries its marks, so 'select' in quotes doesn't match the keyword.
        if (!keywordSet().count(lower(token))) continue;
        // The view's distance from the start of `source` gives the place to overwrite. Nothing may
        // resize `source` while the views are in use.
        auto at = source.begin() + (token.data() - source.data());
        for (char c : upper(token)) *at++ = c;
    }
    if (mode == "minify") {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (i) out += ' ';
            out += tokens[i];
        }
        // For example, "COUNT ( id , n )" becomes "COUNT (id, n)" over the three passes.
        replaceAll(out, " ,", ",");
        replaceAll(out, "( ", "(");
        replaceAll(out, " )", ")");
        return out;
    }
    // Any mode other than "minify" is laid out on lines.
    return layOut(tokens);
}

}  // namespace quorvant
