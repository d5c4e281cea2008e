#include "tools/data/YAMLTool.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/util/Number.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JsonElements.hpp"
#include "tools/data/JsonPieces.hpp"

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
    // Only a space, a tab or a character past ASCII may begin or end white space to trim.
    const auto edge = [](char c) {
        return c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80;
    };
    if (s.empty() || edge(s.front()) || edge(s.back())) return whitespace::trim(s);
    return s;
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

// The significant lines of the input, each read where it stands when it is looked at: only where
// each begins and how far it is indented are kept, not a copy of it.
class InputLines {
  public:
    explicit InputLines(std::string_view text) : text_(text) {
        wide_ = text.size() > UINT32_MAX;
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
                std::size_t indent = 0;
                while (indent < raw.size() && raw[indent] == ' ') ++indent;
                if (wide_) {
                    wideLines_.emplace_back(start, indent);
                } else {
                    lines_.emplace_back(static_cast<std::uint32_t>(start),
                                        static_cast<std::uint32_t>(indent));
                }
            }
            start = end + 1;
        }
    }
    std::size_t size() const { return wide_ ? wideLines_.size() : lines_.size(); }
    YAMLTool::Line operator[](std::size_t i) const {
        const std::size_t start = wide_ ? wideLines_[i].first : lines_[i].first;
        const std::size_t indent = wide_ ? wideLines_[i].second : lines_[i].second;
        std::size_t end = text_.find('\n', start + indent);
        if (end == std::string_view::npos) end = text_.size();
        return {static_cast<long>(indent),
                trimmed(text_.substr(start + indent, end - start - indent))};
    }
    long indent(std::size_t i) const {
        return static_cast<long>(wide_ ? wideLines_[i].second : lines_[i].second);
    }

  private:
    std::string_view text_;
    bool wide_ = false;
    // Where each line begins and its leading spaces, in 32 bits where the text allows.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines_;
    std::vector<std::pair<std::size_t, std::size_t>> wideLines_;
};

// The lines a block reads: a run of the input's lines, and for an item that starts on its dash
// line, that item's first line before them. Nested items share the input's lines instead of
// copying them at every level.
class LineView {
  public:
    LineView(const YAMLTool::Line* head, const InputLines& input, std::size_t from,
             std::size_t count)
        : head_(head), input_(input), from_(from), count_(count) {}
    YAMLTool::Line operator[](std::size_t i) const {
        return head_ ? (i == 0 ? *head_ : input_[from_ + i - 1]) : input_[from_ + i];
    }
    std::size_t size() const { return count_ + (head_ ? 1 : 0); }
    // The indentation of line `i`, without reading its text.
    long indent(std::size_t i) const {
        return head_ ? (i == 0 ? head_->indent : input_.indent(from_ + i - 1))
                     : input_.indent(from_ + i);
    }
    // Where line `i` stands among the input's lines (a head line stands before the run).
    std::size_t inputIndex(std::size_t i) const { return from_ + i - (head_ ? 1 : 0); }
    const InputLines& input() const { return input_; }

  private:
    const YAMLTool::Line* head_;
    const InputLines& input_;
    std::size_t from_;
    std::size_t count_;
};

// Whether the text is UTF-8 throughout: JSON's reader, which the result is written through, takes
// nothing else.
bool isUtf8(std::string_view s) {
    textrun::Pace pace(1 << 20);
    for (std::size_t i = 0; i < s.size();) {
        pace.check();
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        const auto d = static_cast<unsigned char>(s[i + 1]);
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((n == 3 && ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0))) ||
            (n == 4 && ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) || c > 0xF4)))
            return false;
        i += n;
    }
    return true;
}

// Reads the blocks into compact JSON, in the order they stand: a repeated key of a mapping is
// written each time, and the one written last is the one that counts.
class BlockReader {
  public:
    explicit BlockReader(std::string& out) : out_(out) {}

    void block(const LineView& lines, std::size_t& pos, long indent) {
        if (pos >= lines.size()) {
            out_ += "null";
            return;
        }
        if (++depth_ > kMaxDepth) throw ToolError::invalidInput("The YAML is nested too deeply.");
        if (startsList(lines[pos].text)) {
            list(lines, pos, indent);
        } else {
            mapping(lines, pos, indent);
        }
        --depth_;
    }

    void scalar(const Json& value) {
        Json::WriteOptions options;
        if (auto text = value.write(options)) {
            out_ += *text;
            return;
        }
        nonFinite_ = true;
        options.nonFiniteWords = true;
        out_ += value.write(options).value_or("null");
    }

    // Whether a number JSON has no form for (infinite, not a number) was read.
    bool nonFinite() const { return nonFinite_; }

  private:
    void list(const LineView& lines, std::size_t& pos, long indent) {
        out_ += '[';
        bool first = true;
        while (pos < lines.size() && lines.indent(pos) == indent &&
               startsWith(lines[pos].text, "-")) {
            pace_.check();
            const std::string_view line = lines[pos].text;
            const std::string_view item = trimmed(line.substr(1));
            refuseNodeProperties(item, pos + 1);
            if (!first) out_ += ',';
            first = false;
            if (item.empty()) {
                ++pos;
                if (pos < lines.size() && lines.indent(pos) > indent) {
                    block(lines, pos, lines.indent(pos));
                } else {
                    out_ += "null";
                }
            } else if (startsMapping(item) || startsList(item)) {
                // A mapping or a nested list that starts on the dash line: its first line
                // stands at the column of the item text, and every more indented line that
                // follows belongs to it.
                const long column = indent + static_cast<long>(line.size() - item.size());
                const YAMLTool::Line head{column, item};
                const std::size_t from = ++pos;
                while (pos < lines.size() && lines.indent(pos) > indent) ++pos;
                const LineView inner(&head, lines.input(), lines.inputIndex(from), pos - from);
                std::size_t innerPos = 0;
                block(inner, innerPos, column);
                if (innerPos < inner.size())
                    throw ToolError::invalidInput("Couldn’t parse near “" +
                                                  std::string(inner[innerPos].text) +
                                                  "”. Check indentation.");
            } else {
                scalar(YAMLTool::parseScalar(item));
                ++pos;
            }
        }
        out_ += ']';
    }

    void mapping(const LineView& lines, std::size_t& pos, long indent) {
        out_ += '{';
        bool first = true;
        while (pos < lines.size() && lines.indent(pos) == indent) {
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
            if (!first) out_ += ',';
            first = false;
            appendJsonString(out_, key);
            out_ += ':';
            if (valueText == "|" || valueText == "|-" || valueText == ">" || valueText == ">-") {
                const char* separator = valueText[0] == '|' ? "\n" : " ";
                std::string joined;
                bool firstLine = true;
                while (pos < lines.size() && lines.indent(pos) > indent) {
                    if (!firstLine) joined += separator;
                    joined += lines[pos++].text;
                    firstLine = false;
                }
                appendJsonString(out_, joined);
            } else if (!valueText.empty() && valueText[0] != '#') {
                scalar(YAMLTool::parseScalar(valueText));
            } else if (pos < lines.size() &&
                       (lines.indent(pos) > indent ||
                        (lines.indent(pos) == indent && startsWith(lines[pos].text, "- ")))) {
                block(lines, pos, lines.indent(pos));
            } else {
                out_ += "null";
            }
        }
        out_ += '}';
    }

    std::string& out_;
    std::size_t depth_ = 0;
    bool nonFinite_ = false;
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

namespace {

bool isEmptyText(std::string_view value) {
    return value == "[]" || value == "{}";
}

// emitYaml of the value compact text reads as, written to `out` as it is made: a long container
// a member or element at a time, only short values read whole.
void emitYamlText(std::string_view value, std::size_t level, textrun::ResultWriter& out,
                  bool skipFirstPad) {
    if (jsonpieces::readsWhole(value)) {
        std::string piece;
        emitYaml(jsonpieces::readWhole(value), level, piece, skipFirstPad);
        out.append(piece);
        return;
    }
    const std::string pad(level * 2, ' ');
    bool first = true;
    auto newEntry = [&] {
        if (!first) out.push_back('\n');
        if (!(first && skipFirstPad)) out.append(pad);
        first = false;
    };
    // A leaf: its scalar, or the brackets of an empty container.
    auto leaf = [](std::string_view v) {
        return isEmptyText(v) ? std::string(v) : YAMLTool::scalar(jsonpieces::readWhole(v));
    };
    auto nested = [](std::string_view v) {
        return (v.front() == '{' || v.front() == '[') && !isEmptyText(v);
    };
    if (value.front() == '{') {
        const auto object = jsonpieces::sortedObject(value);
        for (const auto& member : object.members) {
            newEntry();
            out.append(YAMLTool::scalar(Json(jsonpieces::keyOf(object.writtenKey(member)))));
            const std::string_view v = object.value(member);
            if (nested(v)) {
                out.append(":\n");
                emitYamlText(v, level + 1, out, false);
            } else {
                out.append(": ");
                out.append(leaf(v));
            }
        }
        return;
    }
    jsonelements::forEach(value, [&](std::string_view item) {
        newEntry();
        if (nested(item) && item.front() == '{') {
            out.append("- ");
            emitYamlText(item, level + 1, out, true);
        } else if (nested(item)) {
            out.append("-\n");
            emitYamlText(item, level + 1, out, false);
        } else {
            out.append("- ");
            out.append(leaf(item));
        }
    });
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

std::string YAMLTool::parse(std::string_view text, bool& nonFinite) {
    const InputLines lines(text);
    std::string json;
    BlockReader reader(json);
    nonFinite = false;
    if (lines.size() == 0) return "null";
    // A document of one line that is neither a list item nor a "key: value" line is one
    // scalar, as the converter writes a bare number, string or empty collection.
    if (lines.size() == 1) {
        const std::string_view only = lines[0].text;
        const bool flow = only[0] == '[' || only[0] == '{';
        if (flow || (!startsList(only) && !splitKey(only))) {
            refuseNodeProperties(only, 1);
            Json value = parseScalar(only);
            if (!flow || !value.isString()) {
                reader.scalar(value);
                nonFinite = reader.nonFinite();
                return json;
            }
        }
    }
    std::size_t pos = 0;
    reader.block(LineView(nullptr, lines, 0, lines.size()), pos, lines[0].indent);
    if (pos < lines.size())
        throw ToolError::invalidInput("Couldn’t parse near " + quote::input(lines[pos].text) +
                                      ". Check indentation.");
    nonFinite = reader.nonFinite();
    return json;
}

std::string YAMLTool::run(const std::string& text, const std::string& mode, const Params&) const {
    if (isBlankText(text)) return {};
    if (mode == "toYAML") {
        // A long document is written a piece at a time, only short values read whole.
        if (const auto json = jsonpieces::compactText(text, true)) {
            const jsonelements::ContainerEnds ends(*json);
            std::uint64_t units = 0;
            jsonpieces::addIndentUnits(*json, 0, JSONExtras::kMaxLayoutBytes, units);
            if (units > JSONExtras::kMaxLayoutBytes)
                throw ToolError::invalidInput("The result would be larger than 512 MB.");
            textrun::ResultWriter out(textrun::resultSinkFor(*this));
            emitYamlText(*json, 0, out, false);
            return std::move(out).finish();
        }
        const Json document = JSONExtras::load(text);
        JSONExtras::checkIndentedSize(document);
        return yaml(document, 0);
    }
    if (mode == "toJSON") {
        // Read into compact JSON and written from that a piece at a time: the value of a long
        // document as a tree would take many times its text.
        bool nonFinite = false;
        const std::string json = parse(text, nonFinite);
        if (!isUtf8(text)) throw ToolError::invalidInput("The YAML isn’t UTF-8 text.");
        if (nonFinite)
            throw ToolError::invalidInput("JSON has no form for infinite or not-a-number values.");
        Json::WriteOptions options;
        options.pretty = true;
        options.sortedKeys = true;
        if (jsonpieces::readsWhole(json))
            return jsonpieces::readWhole(json).write(options).value_or(std::string());
        const jsonelements::ContainerEnds ends(json);
        textrun::ResultWriter out(textrun::resultSinkFor(*this));
        jsonpieces::writeSorted(json, 0, options, out);
        return std::move(out).finish();
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
