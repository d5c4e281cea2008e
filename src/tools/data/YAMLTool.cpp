#include "tools/data/YAMLTool.hpp"
#include "core/util/Quote.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/util/Number.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/JSONExtras.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {
        .id = "yaml",
        .title = "YAML ↔ JSON",
        .category = ToolCategory::data,
        .summary = "Convert JSON to YAML, and simple YAML (maps, lists, scalars) to JSON.",
        .keywords = {"yml", "config", "convert"},
        .modes = {{"toYAML", "JSON → YAML"}, {"toJSON", "YAML → JSON"}},
    };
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

// A list item whose text starts a mapping on the dash line.
bool startsMapping(std::string_view item) {
    if (item.empty() || item[0] == '"' || item[0] == '\'' || item[0] == '[' || item[0] == '{')
        return false;
    const std::size_t colon = item.find(':', 1);
    if (colon == std::string_view::npos) return false;
    return colon + 1 == item.size() || spaceAt(item, colon + 1) > 0;
}

class BlockReader {
  public:
    Json block(const std::vector<YAMLTool::Line>& lines, std::size_t& pos, long indent) {
        if (pos >= lines.size()) return Json();
        if (++depth_ > kMaxDepth) throw ToolError::invalidInput("The YAML is nested too deeply.");
        Json value = startsWith(lines[pos].text, "- ") || lines[pos].text == "-"
                         ? list(lines, pos, indent)
                         : mapping(lines, pos, indent);
        --depth_;
        return value;
    }

  private:
    Json list(const std::vector<YAMLTool::Line>& lines, std::size_t& pos, long indent) {
        Json::Array items;
        while (pos < lines.size() && lines[pos].indent == indent &&
               startsWith(lines[pos].text, "-")) {
            const std::string item(trimmed(std::string_view(lines[pos].text).substr(1)));
            if (item.empty()) {
                ++pos;
                if (pos < lines.size() && lines[pos].indent > indent) {
                    items.push_back(block(lines, pos, lines[pos].indent));
                } else {
                    items.emplace_back();
                }
            } else if (startsMapping(item)) {
                std::vector<YAMLTool::Line> inner{{indent + 2, item}};
                ++pos;
                while (pos < lines.size() && lines[pos].indent >= indent + 2)
                    inner.push_back(lines[pos++]);
                std::size_t innerPos = 0;
                items.push_back(block(inner, innerPos, indent + 2));
            } else {
                items.push_back(YAMLTool::parseScalar(item));
                ++pos;
            }
        }
        return Json(std::move(items));
    }

    Json mapping(const std::vector<YAMLTool::Line>& lines, std::size_t& pos, long indent) {
        Json::Object members;
        std::unordered_map<std::string, std::size_t> index;
        while (pos < lines.size() && lines[pos].indent == indent) {
            const std::string_view text = lines[pos].text;
            const auto colon = keyColon(text, 0);
            if (!colon)
                throw ToolError::invalidInput("Line " + std::to_string(pos + 1) +
                                              ": expected “key: value”.");
            std::string key(text.substr(0, *colon));
            if (!key.empty() && (key[0] == '"' || key[0] == '\'')) {
                key = key.size() >= 2 ? key.substr(1, key.size() - 2) : std::string();
            }
            const std::size_t after = *colon + 1 + spaceAt(text, *colon + 1);
            const std::string_view valueText = trimmed(text.substr(after));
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

}  // namespace

YAMLTool::YAMLTool() : TextTool(makeDeclaration()) {}

std::string YAMLTool::scalar(const Json& value) {
    if (value.isNull()) return "null";
    if (const bool* b = value.boolean()) return *b ? "true" : "false";
    if (const std::int64_t* whole = value.integer()) return std::to_string(*whole);
    if (const double* x = value.number()) {
        const std::string text = jsonNumber(*x);
        if (!text.empty()) return text;
        return std::isnan(*x) ? ".nan" : *x < 0 ? "-.inf" : ".inf";
    }
    const std::string* s = value.string();
    if (!s) return JSONExtras::dump(value, false);
    bool quote = s->empty() || s->find_first_of(":#{}[],&*?|<>=!%@`\"'\n") != std::string::npos;
    if (!quote) {
        const std::string low = lower(*s);
        quote = low == "true" || low == "false" || low == "null" || low == "yes" || low == "no" ||
                low == "~";
    }
    if (!quote) quote = number::parseDouble(*s).has_value();
    if (!quote) quote = s->front() == ' ' || s->back() == ' ' || s->front() == '-';
    return quote ? JSONExtras::dump(value, false) : *s;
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

Json YAMLTool::parseScalar(std::string_view text) {
    if (const std::size_t cut = text.find(" #"); cut != std::string_view::npos)
        text = text.substr(0, cut);
    text = trimmed(text);
    if (!text.empty() && text[0] == '"') {
        if (auto value = Json::parse(text); value && value->isString()) return std::move(*value);
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string out;
        const std::string_view inner = text.substr(1, text.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
        return Json(std::move(out));
    }
    if (!text.empty() && (text[0] == '[' || text[0] == '{')) {
        if (auto value = Json::parseJson5(text)) return std::move(*value);
    }
    const std::string low = lower(text);
    if (low.empty() || low == "~" || low == "null") return Json();
    if (low == "true" || low == "yes" || low == "on") return Json(true);
    if (low == "false" || low == "no" || low == "off") return Json(false);
    {
        std::string_view digits = text;
        if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })) {
            std::int64_t n = 0;
            const char* first = text.data() + (text[0] == '+' ? 1 : 0);
            auto [end, ec] = std::from_chars(first, text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size()) return Json(n);
        }
    }
    if (auto x = number::parseDouble(text)) return Json(*x);
    return Json(std::string(text));
}

Json YAMLTool::parse(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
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
    std::size_t pos = 0;
    BlockReader reader;
    Json value = reader.block(lines, pos, lines[0].indent);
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
