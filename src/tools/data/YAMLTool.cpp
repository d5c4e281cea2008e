#include "tools/data/YAMLTool.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/tool/TextRunStop.hpp"
#include "core/util/Number.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/JSONExtras.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {
        .id = YAMLTool::kId,
        .title = "YAML ↔ JSON",
        .symbol = "list.bullet.indent",
        .category = ToolCategory::data,
        .summary = "Convert JSON to YAML, and simple YAML (maps, lists, scalars) to JSON.",
        .keywords = {"yml", "config", "convert"},
        .modes = {{"toYAML", "JSON → YAML"}, {"toJSON", "YAML → JSON"}},
        .sample = R"({"name":"quorvant","version":"0.1.0","tags":["mac","tools"]})",
        .modeSamples = {{"toJSON", "name: quorvant\nversion: 0.1.0\ntags:\n  - mac\n  - tools"}}};
}

// Each nested block is a level of recursion; deeper documents are refused, not overflowed.
constexpr std::size_t kMaxDepth = 200;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimmed(std::string_view s) {
    return whitespace::trim(s);
}

// Bytes of the white-space character at `at` as a regular expression's \s sees it, or 0.
std::size_t spaceAt(std::string_view s, std::size_t at) {
    if (at >= s.size()) return 0;
    const char c = s[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    return whitespace::leadingLength(s.substr(at));
}

// The first colon followed by white space or the end of the text, from `from` on.
std::optional<std::size_t> keyColon(std::string_view s, std::size_t from) {
    for (std::size_t i = s.find(':', from); i != std::string_view::npos; i = s.find(':', i + 1)) {
        if (i + 1 == s.size() || spaceAt(s, i + 1)) return i;
    }
    return std::nullopt;
}

// The end (one past the closing quote) of the quoted text that `s` starts with, or nothing
// when it is not closed. Double quotes take backslash escapes; single quotes double themselves.
std::optional<std::size_t> quotedEnd(std::string_view s) {
    if (s.empty() || (s[0] != '"' && s[0] != '\'')) return std::nullopt;
    const char quote = s[0];
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (quote == '"' && s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            if (quote == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
                ++i;
            } else {
                return i + 1;
            }
        }
    }
    return std::nullopt;
}

// The text of a single-quoted scalar, quotes included: '' stands for one quote.
std::string singleQuoted(std::string_view text) {
    std::string out;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    return out;
}

// A key written in quotes, read the way a value in the same quotes is read.
std::string unquotedKey(std::string_view quoted) {
    if (quoted.size() >= 2 && quoted[0] == '"') {
        if (auto value = Json::parse(quoted); value && value->isString())
            return std::move(*value->string());
    } else if (quoted.size() >= 2 && quoted[0] == '\'' && quoted.back() == '\'') {
        return singleQuoted(quoted);
    }
    return std::string(quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : "");
}

// Where the key of a mapping line ends and its value begins. A quoted key may hold colons,
// so its separator is looked for after the closing quote.
struct KeySplit {
    std::size_t keyEnd;  // the colon
    bool quoted;
};

std::optional<KeySplit> splitKey(std::string_view text) {
    if (const auto end = quotedEnd(text)) {
        std::size_t at = *end;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < text.size() && text[at] == ':' && (at + 1 == text.size() || spaceAt(text, at + 1)))
            return KeySplit{at, true};
        return std::nullopt;
    }
    if (const auto colon = keyColon(text, 0)) return KeySplit{*colon, false};
    return std::nullopt;
}

// A list item whose text starts a mapping on the dash line.
bool startsMapping(std::string_view item) {
    if (item.empty() || item[0] == '[' || item[0] == '{') return false;
    if (item[0] == '"' || item[0] == '\'') {
        const auto split = splitKey(item);
        return split && split->quoted;
    }
    const std::size_t colon = item.find(':', 1);
    if (colon == std::string_view::npos) return false;
    return colon + 1 == item.size() || spaceAt(item, colon + 1) > 0;
}

bool startsList(std::string_view text) {
    return startsWith(text, "- ") || startsWith(text, "-\t") || text == "-";
}

// Anchors (&a), aliases (*a) and tags (!t) would each need their own reading; taken as text
// they would change the data, so they are refused.
void refuseNodeProperties(std::string_view text, std::size_t lineNumber) {
    if (text.empty() || (text[0] != '&' && text[0] != '*' && text[0] != '!')) return;
    std::size_t end = 1;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    throw ToolError::invalidInput("Line " + std::to_string(lineNumber) +
                                  ": YAML anchors, aliases and tags (“" +
                                  std::string(text.substr(0, end)) + "”) aren’t supported.");
}

// The lines a block reads: a run of the input's lines, and for an item that starts on its dash
// line, that item's first line before them. Nested items share the input's lines instead of
// copying them at every level.
class LineView {
  public:
    LineView(const YAMLTool::Line* head, const YAMLTool::Line* rest, std::size_t count)
        : head_(head), rest_(rest), count_(count) {}
    const YAMLTool::Line& operator[](std::size_t i) const {
        return head_ ? (i == 0 ? *head_ : rest_[i - 1]) : rest_[i];
    }
    std::size_t size() const { return count_ + (head_ ? 1 : 0); }

  private:
    const YAMLTool::Line* head_;
    const YAMLTool::Line* rest_;
    std::size_t count_;
};

class BlockReader {
  public:
    Json block(const LineView& lines, std::size_t& pos, long indent) {
        if (pos >= lines.size()) return Json();
        if (++depth_ > kMaxDepth) throw ToolError::invalidInput("The YAML is nested too deeply.");
        Json value =
            startsList(lines[pos].text) ? list(lines, pos, indent) : mapping(lines, pos, indent);
        --depth_;
        return value;
    }

  private:
    Json list(const LineView& lines, std::size_t& pos, long indent) {
        Json::Array items;
        while (pos < lines.size() && lines[pos].indent == indent &&
               startsWith(lines[pos].text, "-")) {
            pace_.check();
            const std::string_view line = lines[pos].text;
            const std::string item(trimmed(line.substr(1)));
            refuseNodeProperties(item, pos + 1);
            if (item.empty()) {
                ++pos;
                if (pos < lines.size() && lines[pos].indent > indent) {
                    items.push_back(block(lines, pos, lines[pos].indent));
                } else {
                    items.emplace_back();
                }
            } else if (startsMapping(item) || startsList(item)) {
                // A mapping or a nested list that starts on the dash line: its first line
                // stands at the column of the item text, and every more indented line that
                // follows belongs to it.
                const long column =
                    indent + static_cast<long>(line.size() - trimmed(line.substr(1)).size());
                const YAMLTool::Line head{column, item};
                const std::size_t from = ++pos;
                while (pos < lines.size() && lines[pos].indent > indent) ++pos;
                const LineView inner(&head, from < pos ? &lines[from] : nullptr, pos - from);
                std::size_t innerPos = 0;
                items.push_back(block(inner, innerPos, column));
                if (innerPos < inner.size())
                    throw ToolError::invalidInput("Couldn’t parse near “" + inner[innerPos].text +
                                                  "”. Check indentation.");
            } else {
                items.push_back(YAMLTool::parseScalar(item));
                ++pos;
            }
        }
        return Json(std::move(items));
    }

    Json mapping(const LineView& lines, std::size_t& pos, long indent) {
        Json::Object members;
        std::unordered_map<std::string, std::size_t> index;
        while (pos < lines.size() && lines[pos].indent == indent) {
            pace_.check();
            const std::string_view text = lines[pos].text;
            const auto split = splitKey(text);
            if (!split)
                throw ToolError::invalidInput("Line " + std::to_string(pos + 1) +
                                              ": expected “key: value”.");
            const std::size_t colon = split->keyEnd;
            refuseNodeProperties(text, pos + 1);
            std::string key;
            if (split->quoted) {
                key = unquotedKey(trimmed(text.substr(0, colon)));
            } else {
                key = std::string(text.substr(0, colon));
                if (!key.empty() && (key[0] == '"' || key[0] == '\''))
                    key = key.size() >= 2 ? key.substr(1, key.size() - 2) : std::string();
            }
            const std::size_t after = colon + 1 + spaceAt(text, colon + 1);
            const std::string_view valueText = trimmed(text.substr(after));
            refuseNodeProperties(valueText, pos + 1);
            ++pos;
            Json value;
            if (valueText == "|" || valueText == "|-" || valueText == ">" || valueText == ">-") {
                const char* separator = valueText[0] == '|' ? "\n" : " ";
                std::string joined;
                bool first = true;
                while (pos < lines.size() && lines[pos].indent > indent) {
                    if (!first) joined += separator;
                    joined += lines[pos++].text;
                    first = false;
                }
                value = Json(std::move(joined));
            } else if (!valueText.empty() && valueText[0] != '#') {
                value = YAMLTool::parseScalar(valueText);
            } else if (pos < lines.size() &&
                       (lines[pos].indent > indent ||
                        (lines[pos].indent == indent && startsWith(lines[pos].text, "- ")))) {
                value = block(lines, pos, lines[pos].indent);
            }
            // A repeated key keeps its first place and takes the later value.
            if (auto [at, fresh] = index.emplace(key, members.size()); !fresh) {
                members[at->second].second = std::move(value);
            } else {
                members.emplace_back(std::move(key), std::move(value));
            }
        }
        return Json(std::move(members));
    }

    std::size_t depth_ = 0;
    textrun::Pace pace_{1 << 12};
};

bool isEmptyContainer(const Json& v) {
    if (const auto* items = v.array()) return items->empty();
    if (const auto* members = v.object()) return members->empty();
    return false;
}

std::string containerOrScalar(const Json& v) {
    if (v.isArray()) return "[]";
    if (v.isObject()) return "{}";
    return YAMLTool::scalar(v);
}

// Whether a plain scalar would be read as something else: another type, a comment, a
// collection, trimmed white space or a line break.
bool needsQuotes(std::string_view s) {
    if (s.empty() || s.find_first_of(":#{}[],&*?|<>=!%@`\"'\n") != std::string_view::npos)
        return true;
    // The YAML 1.1 words for booleans and null, in every letter case.
    static constexpr std::string_view kWords[] = {"true", "false", "null", "yes", "no",
                                                  "~",    "y",     "n",    "on",  "off"};
    const std::string low = lower(s);
    if (std::find(std::begin(kWords), std::end(kWords), low) != std::end(kWords)) return true;
    if (number::parseDouble(s)) return true;
    if (s.front() == '-' || whitespace::leadingLength(s) || whitespace::trailingLength(s) ||
        startsWith(s, "...") || low == ".inf" || low == "+.inf" || low == ".nan")
        return true;
    // Number forms of YAML 1.1 and 1.2 that strtod does not take (1_000, 0b101, 0o17) and
    // dates (2024-01-01): digits with only such signs and letters in between.
    std::string_view body = s;
    if (body.front() == '+') body.remove_prefix(1);
    if (!body.empty() && ((body.front() >= '0' && body.front() <= '9') || body.front() == '.') &&
        body.find_first_not_of("0123456789abcdefABCDEFoOxX_.+-") == std::string_view::npos)
        return true;
    // Control characters, and the line and paragraph separators and next-line character that
    // YAML 1.1 takes as line breaks.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            return true;
        const std::string_view rest = s.substr(i, 3);
        if (rest == "\u2028" || rest == "\u2029" || rest == "\uFEFF") return true;
    }
    return false;
}

// A double-quoted scalar: JSON's escapes, which YAML shares, and \u escapes for the characters
// that YAML does not allow raw in quotes or would fold as line breaks.
std::string quoted(const std::string& s) {
    const std::string json = JSONExtras::dump(Json(s), false);
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        const std::string_view rest = std::string_view(json).substr(i, 3);
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && i + 1 < json.size() &&
                   static_cast<unsigned char>(json[i + 1]) < 0xA0) {
            static constexpr char hex[] = "0123456789abcdef";
            const auto low = static_cast<unsigned char>(json[i + 1]);
            out += "\\u00";
            out += hex[low >> 4];
            out += hex[low & 0xF];
            ++i;
        } else if (rest == "\u2028" || rest == "\u2029" || rest == "\uFEFF" || rest == "\uFFFE" ||
                   rest == "\uFFFF") {
            out += rest == "\u2028"   ? "\\u2028"
                   : rest == "\u2029" ? "\\u2029"
                   : rest == "\uFEFF" ? "\\ufeff"
                   : rest == "\uFFFE" ? "\\ufffe"
                                      : "\\uffff";
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

}  // namespace

YAMLTool::YAMLTool() : TextTool(makeDeclaration()) {}

std::string YAMLTool::scalar(const Json& value) {
    if (value.isNull()) return "null";
    if (const bool* b = value.boolean()) return *b ? "true" : "false";
    if (const std::int64_t* whole = value.integer()) return std::to_string(*whole);
    if (const std::string* digits = value.bigInteger()) return *digits;
    if (const double* x = value.number()) {
        const std::string text = jsonNumber(*x);
        if (!text.empty()) return text;
        return std::isnan(*x) ? ".nan" : *x < 0 ? "-.inf" : ".inf";
    }
    const std::string* s = value.string();
    if (!s) return JSONExtras::dump(value, false);
    return needsQuotes(*s) ? quoted(*s) : *s;
}

namespace {

// Writes the block of `value` at `level` onto the end of `out`. Each level appends in place,
// so deep documents cost the length of the result, not that length times the depth. With
// `skipFirstPad`, the first line's indentation is left out (the caller wrote "- " there).
void emitYaml(const Json& value, std::size_t level, std::string& out, bool skipFirstPad) {
    const std::string pad(level * 2, ' ');
    bool first = true;
    auto newEntry = [&] {
        if (!first) out += '\n';
        if (!(first && skipFirstPad)) out += pad;
        first = false;
    };
    if (isEmptyContainer(value)) {
        out += value.isArray() ? "[]" : "{}";
        return;
    }
    if (const auto* members = value.object()) {
        std::vector<const std::pair<std::string, Json>*> order;
        for (const auto& m : *members) order.push_back(&m);
        std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* member : order) {
            newEntry();
            const Json& v = member->second;
            out += YAMLTool::scalar(Json(member->first));
            if ((v.isObject() || v.isArray()) && !isEmptyContainer(v)) {
                out += ":\n";
                emitYaml(v, level + 1, out, false);
            } else {
                out += ": " + containerOrScalar(v);
            }
        }
        return;
    }
    if (const auto* items = value.array()) {
        for (const auto& item : *items) {
            newEntry();
            if (item.isObject() && !isEmptyContainer(item)) {
                out += "- ";
                emitYaml(item, level + 1, out, true);
            } else if (item.isArray() && !isEmptyContainer(item)) {
                out += "-\n";
                emitYaml(item, level + 1, out, false);
            } else {
                out += "- " + containerOrScalar(item);
            }
        }
        return;
    }
    if (!skipFirstPad) out += pad;
    out += YAMLTool::scalar(value);
}

}  // namespace

std::string YAMLTool::yaml(const Json& value, std::size_t level) {
    std::string out;
    emitYaml(value, level, out, false);
    return out;
}

namespace {

// Where a comment starts: a number sign after a space or tab, outside quoted text. A value
// that starts with a quote holds its number signs up to the closing quote; a flow collection
// holds those of every quoted text inside it.
std::size_t commentStart(std::string_view text) {
    const std::size_t from = quotedEnd(text).value_or(0);
    const bool flow = !text.empty() && (text[0] == '[' || text[0] == '{');
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\' && quote == '"') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (flow && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == '#' && i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

Json YAMLTool::parseScalar(std::string_view text) {
    text = trimmed(text);
    if (const std::size_t cut = commentStart(text); cut != std::string_view::npos)
        text = trimmed(text.substr(0, cut));
    if (!text.empty() && text[0] == '"') {
        if (auto value = Json::parse(text); value && value->isString()) return std::move(*value);
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return Json(singleQuoted(text));
    if (!text.empty() && (text[0] == '[' || text[0] == '{')) {
        if (auto value = Json::parseJson5(text)) return std::move(*value);
    }
    const std::string low = lower(text);
    if (low.empty() || low == "~" || low == "null") return Json();
    if (low == "true" || low == "yes" || low == "on") return Json(true);
    if (low == "false" || low == "no" || low == "off") return Json(false);
    // Digits beyond 64 bits stay exact rather than rounding through a double.
    if (auto whole = Json::fromIntegerText(text)) return std::move(*whole);
    if (auto x = number::parseDouble(text)) return Json(*x);
    return Json(std::string(text));
}

Json YAMLTool::parse(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // A stopped run ends within a moment of a long document, as it reads its lines and as it
    // builds its value.
    textrun::Pace pace(1 << 12);
    while (start <= text.size()) {
        pace.check();
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        const std::string_view body = trimmed(raw);
        if (!body.empty() && body[0] != '#' && body != "---" && body != "...") {
            long indent = 0;
            while (static_cast<std::size_t>(indent) < raw.size() && raw[indent] == ' ') ++indent;
            lines.push_back({indent, std::string(body)});
        }
        start = end + 1;
    }
    if (lines.empty()) return Json();
    // A document of one line that is neither a list item nor a "key: value" line is one
    // scalar, as the converter writes a bare number, string or empty collection.
    if (lines.size() == 1) {
        const std::string_view only = lines[0].text;
        const bool flow = only[0] == '[' || only[0] == '{';
        if (flow || (!startsList(only) && !splitKey(only))) {
            refuseNodeProperties(only, 1);
            Json value = parseScalar(only);
            if (!flow || !value.isString()) return value;
        }
    }
    std::size_t pos = 0;
    BlockReader reader;
    Json value = reader.block(LineView(nullptr, lines.data(), lines.size()), pos, lines[0].indent);
    if (pos < lines.size())
        throw ToolError::invalidInput("Couldn’t parse near " + quote::input(lines[pos].text) +
                                      ". Check indentation.");
    return value;
}

std::string YAMLTool::run(const std::string& text, const std::string& mode, const Params&) const {
    if (isBlankText(text)) return {};
    if (mode == "toYAML") {
        const Json document = JSONExtras::load(text);
        JSONExtras::checkIndentedSize(document);
        return yaml(document, 0);
    }
    if (mode == "toJSON") {
        const Json value = parse(text);
        Json::WriteOptions options;
        options.pretty = true;
        options.sortedKeys = true;
        auto out = value.write(options);
        if (!out)
            throw ToolError::invalidInput("JSON has no form for infinite or not-a-number values.");
        return std::move(*out);
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
