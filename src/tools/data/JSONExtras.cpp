#include "tools/data/JSONExtras.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "base/ResultLimit.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextPieces.hpp"
#include "core/tool/TextRunStop.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/JsonElements.hpp"
#include "tools/data/JsonPieces.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {
        .id = JSONExtras::kId,
        .title = "JSON tools",
        .symbol = "curlybraces",
        .layouts = {{.kind = ResultLayout::Kind::diff, .modes = {"diff"}}},
        .category = ToolCategory::data,
        .summary = "Flatten, unflatten, query by path, tree view and compare JSON.",
        .keywords = {"flatten", "jsonpath", "query", "tree", "diff", "compare", "keys", "path"},
        .modes = {{"tree", "Tree"},
                  {"flatten", "Flatten"},
                  {"unflatten", "Unflatten"},
                  {"query", "Query path"},
                  {"diff", "Compare"},
                  {"validate", "Validate"}},
        .parameters = {ToolParameter::text("path", "Path", "", "$.users[0].name or users.*.email",
                                           std::set<std::string>{"query"}),
                       ToolParameter("other", "Compare with",
                                     ToolParameter::Multiline{"Second JSON document"}, "",
                                     std::set<std::string>{"diff"})},
        .sample =
            R"({"users":[{"name":"Ana","email":"ana@example.com"},{"name":"Ben","email":"ben@example.com"}]})",
        .modeSamples = {{"unflatten", R"({"user.name":"Ana","user.address.city":"Lisbon"})"}},
        .sampleValues = {
            {.modes = {"diff"},
             .values = {
                 {"other",
                  R"({"users":[{"name":"Ana","email":"ana@example.org"},{"name":"Ben","email":"ben@example.com"},)"
                  R"({"name":"Chloe","email":"chloe@example.com"}]})"}}}}};
}

// Unflatten pads arrays with nulls up to an index; these bounds keep a key such as
// "a[999999999999]" from asking for more memory than any real document needs.
constexpr std::int64_t kMaxIndex = 100000;
constexpr std::size_t kMaxPadding = 1000000;
constexpr std::size_t kMaxPathTokens = Json::kDefaultMaxDepth;

std::optional<std::int64_t> integerToken(const std::string& token) {
    std::string_view digits = token;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t n = 0;
    const char* first = token.data() + (token[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(first, token.data() + token.size(), n);
    if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
    return n;
}

std::vector<const std::pair<std::string, Json>*> sortedMembers(const Json::Object& members) {
    std::vector<const std::pair<std::string, Json>*> order;
    order.reserve(members.size());
    for (const auto& m : members) order.push_back(&m);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
    return order;
}

// The document unflatten builds. Members sit in a map so that placing many keys stays fast;
// the output sorts keys anyway.
struct Node {
    enum class Kind { value, array, object } kind = Kind::value;
    Json value;
    std::vector<Node> items;
    std::map<std::string, std::unique_ptr<Node>> members;
};

class Placer {
  public:
    void place(Node& node, const std::string& key, const std::vector<std::string>& tokens,
               std::size_t at, const Json& value) {
        if (at == tokens.size()) {
            node = Node{Node::Kind::value, value, {}, {}};
            return;
        }
        if (const auto n = integerToken(tokens[at])) {
            if (*n < 0)
                throw ToolError::invalidInput(
                    "The key " + quote::input(key) +
                    " has a negative index, which has no place in an array.");
            if (*n > kMaxIndex)
                throw ToolError::invalidInput("The key " + quote::input(key) +
                                              " has an index above " + std::to_string(kMaxIndex) +
                                              ".");
            asArray(node);
            const auto index = static_cast<std::size_t>(*n);
            if (index >= node.items.size()) {
                padding_ += index + 1 - node.items.size();
                if (padding_ > kMaxPadding)
                    throw ToolError::invalidInput("The key " + quote::input(key) +
                                                  " makes the arrays too long to build.");
                node.items.resize(index + 1);
            }
            place(node.items[index], key, tokens, at + 1, value);
            return;
        }
        asObject(node);
        auto& child = node.members[tokens[at]];
        if (!child) child = std::make_unique<Node>();
        place(*child, key, tokens, at + 1, value);
    }

    static Json toJson(const Node& node) {
        switch (node.kind) {
            case Node::Kind::value:
                return node.value;
            case Node::Kind::array: {
                Json::Array items;
                items.reserve(node.items.size());
                for (const auto& item : node.items) items.push_back(toJson(item));
                return Json(std::move(items));
            }
            case Node::Kind::object: {
                Json::Object members;
                for (const auto& [name, child] : node.members)
                    members.emplace_back(name, toJson(*child));
                return Json(std::move(members));
            }
        }
        return Json();
    }

  private:
    // A placed array or object value can take further members; anything else is dropped.
    static void asArray(Node& node) {
        if (node.kind == Node::Kind::array) return;
        std::vector<Node> items;
        if (node.kind == Node::Kind::value && node.value.isArray()) {
            for (const auto& item : *node.value.array())
                items.push_back(Node{Node::Kind::value, item, {}, {}});
        }
        node = Node{Node::Kind::array, Json(), std::move(items), {}};
    }

    static void asObject(Node& node) {
        if (node.kind == Node::Kind::object) return;
        std::map<std::string, std::unique_ptr<Node>> members;
        if (node.kind == Node::Kind::value && node.value.isObject()) {
            for (const auto& [name, member] : *node.value.object())
                members[name] = std::make_unique<Node>(Node{Node::Kind::value, member, {}, {}});
        }
        node = Node{Node::Kind::object, Json(), {}, std::move(members)};
    }

    std::size_t padding_ = 0;
};

// The lines of a tree view, one line feed between two, written as they are made.
class TreeLines {
  public:
    explicit TreeLines(textrun::ResultWriter& out) : out_(out) {}
    void add(std::string_view line) {
        pace_.check();
        if (!first_) out_.push_back('\n');
        first_ = false;
        out_.append(line);
    }

  private:
    textrun::ResultWriter& out_;
    textrun::Pace pace_{1 << 12};
    bool first_ = true;
};

void walk(const Json& value, const std::string& label, const std::string& prefix, bool last,
          bool root, TreeLines& lines) {
    const std::string connector = root ? "" : last ? "└─ " : "├─ ";
    const std::string head = prefix + connector + label + (label.empty() ? "" : " ");
    const std::string childPrefix = root ? prefix : prefix + (last ? "   " : "│  ");
    if (const auto* members = value.object()) {
        lines.add(head + "{" + std::to_string(members->size()) + "}");
        const auto order = sortedMembers(*members);
        for (std::size_t i = 0; i < order.size(); ++i)
            walk(order[i]->second, order[i]->first, childPrefix, i + 1 == order.size(), false,
                 lines);
    } else if (const auto* items = value.array()) {
        lines.add(head + "[" + std::to_string(items->size()) + "]");
        for (std::size_t i = 0; i < items->size(); ++i)
            walk((*items)[i], std::to_string(i), childPrefix, i + 1 == items->size(), false, lines);
    } else {
        lines.add(prefix + connector + label + ": " + JSONExtras::dump(value, false));
    }
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

}  // namespace

bool isBlankText(std::string_view text) {
    while (!text.empty()) {
        const char c = text[0];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            text.remove_prefix(1);
        } else if (text.substr(0, 2) == "\xC2\x85" || text.substr(0, 3) == "\u2028" ||
                   text.substr(0, 3) == "\u2029") {
            text.remove_prefix(text[0] == '\xC2' ? 2 : 3);
        } else if (std::size_t n = whitespace::leadingLength(text)) {
            text.remove_prefix(n);
        } else {
            return false;
        }
    }
    return true;
}

JSONExtras::JSONExtras() : TextTool(makeDeclaration()) {}

Json JSONExtras::load(std::string_view text) {
    Json::ParseError error;
    auto value = Json::parseJson5(text, &error);
    if (!value) throw ToolError::invalidInput(Json::describe(error, text));
    return std::move(*value);
}

namespace {

constexpr std::uint64_t kMaxLayoutBytes = JSONExtras::kMaxLayoutBytes;

void addIndentBytes(const Json& value, std::uint64_t depth, std::uint64_t& total) {
    if (total > kMaxLayoutBytes) return;
    total += 2 * depth + 1;
    if (const auto* members = value.object()) {
        for (const auto& member : *members) addIndentBytes(member.second, depth + 1, total);
    } else if (const auto* items = value.array()) {
        for (const auto& item : *items) addIndentBytes(item, depth + 1, total);
    }
}

}  // namespace

void JSONExtras::checkIndentedSize(const Json& value) {
    std::uint64_t total = 0;
    addIndentBytes(value, 0, total);
    if (total > kMaxLayoutBytes)
        throw ToolError::invalidInput("The result would be larger than 512 MB.");
}

std::string JSONExtras::dump(const Json& value, bool pretty) {
    if (pretty) checkIndentedSize(value);
    Json::WriteOptions options;
    options.pretty = pretty;
    options.sortedKeys = true;
    options.nonFiniteWords = true;
    return value.write(options).value_or(std::string());
}

std::vector<std::string> JSONExtras::pathTokens(std::string_view path) {
    path = whitespace::trim(path);
    if (!path.empty() && path[0] == '$') path.remove_prefix(1);
    std::vector<std::string> tokens;
    std::string piece;
    for (char c : path) {
        if (c == ']' || c == '"' || c == '\'') continue;
        if (c == '.' || c == '[') {
            if (!piece.empty()) tokens.push_back(std::move(piece));
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.empty()) tokens.push_back(std::move(piece));
    return tokens;
}

void JSONExtras::flatten(const Json& value, const std::string& prefix,
                         std::vector<std::pair<std::string, Json>>& into) {
    if (const auto* members = value.object(); members && !members->empty()) {
        for (const auto* member : sortedMembers(*members))
            flatten(member->second, prefix.empty() ? member->first : prefix + "." + member->first,
                    into);
        return;
    }
    if (const auto* items = value.array(); items && !items->empty()) {
        for (std::size_t i = 0; i < items->size(); ++i)
            flatten((*items)[i], prefix + "[" + std::to_string(i) + "]", into);
        return;
    }
    into.emplace_back(prefix, value);
}

namespace {

// Every leaf's path repeats the keys above it, so a deep document with long keys and many
// leaves spells out far more text than it holds. Paths are measured before they are built.
constexpr std::uint64_t kMaxPathBytes = kMaxResultBytes;

std::uint64_t digitCount(std::size_t n) {
    std::uint64_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Adds the length of every leaf path below `value`, stopping once past the limit.
void addPathBytes(const Json& value, std::uint64_t prefix, std::uint64_t& total) {
    if (total > kMaxPathBytes) return;
    if (const auto* members = value.object(); members && !members->empty()) {
        for (const auto& [key, member] : *members)
            addPathBytes(member, prefix + (prefix == 0 ? 0 : 1) + key.size(), total);
        return;
    }
    if (const auto* items = value.array(); items && !items->empty()) {
        for (std::size_t i = 0; i < items->size(); ++i)
            addPathBytes((*items)[i], prefix + 2 + digitCount(i), total);
        return;
    }
    total += prefix + 1;
}

void checkPathBytes(const Json& document) {
    std::uint64_t total = 0;
    addPathBytes(document, 0, total);
    if (total > kMaxPathBytes)
        throw ToolError::invalidInput("The paths would be larger than 512 MB.");
}

// A tree line carries the connectors of every level above it, at most five bytes a level.
void addTreeBytes(const Json& value, std::uint64_t depth, std::uint64_t label,
                  std::uint64_t& total) {
    if (total > kMaxPathBytes) return;
    total += 5 * depth + label + 16;
    if (const auto* members = value.object()) {
        for (const auto& [key, member] : *members)
            addTreeBytes(member, depth + 1, key.size(), total);
    } else if (const auto* items = value.array()) {
        for (std::size_t i = 0; i < items->size(); ++i)
            addTreeBytes((*items)[i], depth + 1, digitCount(i), total);
    }
}

std::size_t countLeaves(const Json& value) {
    std::size_t count = 0;
    if (const auto* members = value.object(); members && !members->empty()) {
        for (const auto& member : *members) count += countLeaves(member.second);
        return count;
    }
    if (const auto* items = value.array(); items && !items->empty()) {
        for (const auto& item : *items) count += countLeaves(item);
        return count;
    }
    return 1;
}

}  // namespace

std::vector<Json> JSONExtras::query(const Json& value, const std::vector<std::string>& tokens) {
    std::vector<Json> results;
    // Walks with an index into the tokens rather than copying the rest at every step.
    auto step = [&](auto& self, const Json& v, std::size_t at) -> void {
        if (at == tokens.size()) {
            results.push_back(v);
            return;
        }
        const std::string& token = tokens[at];
        if (token == "*") {
            if (const auto* items = v.array()) {
                for (const auto& item : *items) self(self, item, at + 1);
            } else if (const auto* members = v.object()) {
                for (const auto* member : sortedMembers(*members))
                    self(self, member->second, at + 1);
            }
            return;
        }
        if (const auto* items = v.array()) {
            const auto n = integerToken(token);
            if (!n) return;
            const auto count = static_cast<std::int64_t>(items->size());
            const std::int64_t index = *n < 0 ? *n + count : *n;
            if (index < 0 || index >= count) return;
            self(self, (*items)[static_cast<std::size_t>(index)], at + 1);
        } else if (v.isObject()) {
            if (const Json* member = v.find(token)) self(self, *member, at + 1);
        }
    };
    step(step, value, 0);
    return results;
}

namespace {

// The lines of a flattened document, "  \"path\": value", written as a walk reaches each leaf;
// the path is kept in one buffer that grows and shrinks with the depth, so that no leaf, path or
// line is held beside the result.
class LeafLines {
  public:
    LeafLines() {
        options_.sortedKeys = true;
        options_.nonFiniteWords = true;
    }

    void walk(const Json& value, std::string& path) {
        if (const auto* members = value.object(); members && !members->empty()) {
            const std::size_t at = path.size();
            for (const auto* member : sortedMembers(*members)) {
                if (at > 0) path += '.';
                path += member->first;
                walk(member->second, path);
                path.resize(at);
            }
            return;
        }
        if (const auto* items = value.array(); items && !items->empty()) {
            const std::size_t at = path.size();
            for (std::size_t i = 0; i < items->size(); ++i) {
                path += '[';
                path += std::to_string(i);
                path += ']';
                walk((*items)[i], path);
                path.resize(at);
            }
            return;
        }
        line_.clear();
        if (!first_) line_ += ",\n";
        first_ = false;
        line_ += "  ";
        appendJsonString(line_, path);
        line_ += ": ";
        line_ += value.write(options_).value_or(std::string());
        out_.append(line_);
    }

    std::string take() {
        out_.append("\n}");
        return out_.take();
    }

  private:
    // Pieces rather than one growing string: a string that doubles holds its old and its new
    // copy at once, twice the size of a long result.
    TextPieces out_ = [] {
        TextPieces pieces;
        pieces.append("{\n");
        return pieces;
    }();
    std::string line_;
    bool first_ = true;
    Json::WriteOptions options_;
};

// The flattened lines of a document that is an array, read one element at a time: only one
// element is ever built, where the whole document would take many times its text. Nothing when
// the text is not such an array (or reads only as a whole: a key repeated); the caller then
// reads it whole, which also says what is wrong with it.
std::optional<std::string> flattenByElement(std::string_view text) {
    Json::WriteOptions compact;
    compact.nonFiniteWords = true;
    auto json = Json::rewrite(text, true, compact);
    if (!json) return std::nullopt;
    LeafLines lines;
    std::string path;
    std::uint64_t pathBytes = 0;
    std::size_t index = 0;
    bool failed = false;
    const bool array = jsonelements::forEach(*json, [&](std::string_view element) {
        if (failed) return;
        const auto value = Json::parseJson5(element);
        if (!value) {
            failed = true;
            return;
        }
        const std::uint64_t prefix = 2 + digitCount(index);
        addPathBytes(*value, prefix, pathBytes);
        if (pathBytes > kMaxPathBytes)
            throw ToolError::invalidInput("The paths would be larger than 512 MB.");
        path = "[" + std::to_string(index) + "]";
        lines.walk(*value, path);
        ++index;
    });
    if (!array || failed) return std::nullopt;
    json.reset();
    return lines.take();
}

// The views of a long document read a piece at a time (tools/data/JsonPieces.hpp), the same as
// those of the whole document.
using jsonpieces::readsWhole;
using jsonpieces::readWhole;

// addTreeBytes of the value the text reads as.
void addTreeBytesOf(std::string_view text, std::uint64_t depth, std::uint64_t label,
                    std::uint64_t& total) {
    if (total > kMaxPathBytes) return;
    if (readsWhole(text)) return addTreeBytes(readWhole(text), depth, label, total);
    total += 5 * depth + label + 16;
    std::size_t index = 0;
    jsonelements::forEach(text, [&](std::string_view element) {
        addTreeBytesOf(element, depth + 1, digitCount(index++), total);
    });
    jsonelements::forEachMember(text, [&](std::string_view key, std::string_view value) {
        addTreeBytesOf(value, depth + 1, jsonpieces::keyOf(key).size(), total);
    });
}

// walk of the value the text reads as.
void walkText(std::string_view text, const std::string& label, const std::string& prefix, bool last,
              bool root, TreeLines& lines) {
    if (readsWhole(text)) return walk(readWhole(text), label, prefix, last, root, lines);
    const std::string head = prefix +
                             (root   ? ""
                              : last ? "└─ "
                                     : "├─ ") +
                             label + (label.empty() ? "" : " ");
    const std::string childPrefix = root ? prefix : prefix + (last ? "   " : "│  ");
    if (text.front() == '[') {
        const std::size_t count = jsonpieces::itemCount(text);
        lines.add(head + "[" + std::to_string(count) + "]");
        std::size_t index = 0;
        jsonelements::forEach(text, [&](std::string_view element) {
            walkText(element, std::to_string(index), childPrefix, index + 1 == count, false, lines);
            ++index;
        });
        return;
    }
    const auto object = jsonpieces::sortedObject(text);
    lines.add(head + "{" + std::to_string(object.members.size()) + "}");
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        const auto& member = object.members[i];
        walkText(object.value(member), jsonpieces::keyOf(object.writtenKey(member)), childPrefix,
                 i + 1 == object.members.size(), false, lines);
    }
}

// countLeaves of the value the text reads as.
std::size_t countLeavesOf(std::string_view text) {
    if (readsWhole(text)) return countLeaves(readWhole(text));
    std::size_t count = 0;
    jsonelements::forEach(text, [&](std::string_view element) { count += countLeavesOf(element); });
    jsonelements::forEachMember(
        text, [&](std::string_view, std::string_view value) { count += countLeavesOf(value); });
    return count;
}

// JSONExtras::query over compact text: f(value) for every match, in the same order.
template <typename F>
void queryText(std::string_view value, const std::vector<std::string>& tokens, std::size_t at,
               F& f) {
    if (at == tokens.size()) return f(value);
    const char kind = value.front();
    if (kind != '[' && kind != '{') return;
    const std::string& token = tokens[at];
    if (token == "*") {
        if (kind == '[') {
            jsonelements::forEach(
                value, [&](std::string_view item) { queryText(item, tokens, at + 1, f); });
        } else {
            const auto object = jsonpieces::sortedObject(value);
            for (const auto& member : object.members)
                queryText(object.value(member), tokens, at + 1, f);
        }
        return;
    }
    if (kind == '[') {
        const auto n = integerToken(token);
        if (!n) return;
        const auto count = static_cast<std::int64_t>(jsonpieces::itemCount(value));
        const std::int64_t index = *n < 0 ? *n + count : *n;
        if (index < 0 || index >= count) return;
        std::int64_t i = 0;
        jsonelements::forEach(value, [&](std::string_view item) {
            if (i++ == index) queryText(item, tokens, at + 1, f);
        });
        return;
    }
    jsonelements::forEachMember(value, [&](std::string_view key, std::string_view member) {
        if (jsonpieces::keyOf(key) == token) queryText(member, tokens, at + 1, f);
    });
}
// The query's result from compact text, as run gives it from the whole document: the one match,
// or an array of all of them, laid out with sorted keys. The matches are found once to count and
// measure them and once to write them.
std::string queryPieces(std::string_view json, const std::vector<std::string>& tokens,
                        TextSink* sink) {
    std::size_t count = 0;
    std::uint64_t units = 1;
    auto measure = [&](std::string_view value) {
        ++count;
        jsonpieces::addIndentUnits(value, 1, kMaxLayoutBytes, units);
    };
    queryText(json, tokens, 0, measure);
    if (count == 0) return "No match.";
    if (count == 1) {
        units = 0;
        auto measureOne = [&](std::string_view value) {
            jsonpieces::addIndentUnits(value, 0, kMaxLayoutBytes, units);
        };
        queryText(json, tokens, 0, measureOne);
    }
    if (units > kMaxLayoutBytes)
        throw ToolError::invalidInput("The result would be larger than 512 MB.");
    Json::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    options.nonFiniteWords = true;
    textrun::ResultWriter out(sink);
    bool first = true;
    auto write = [&](std::string_view value) {
        if (count == 1) return jsonpieces::writeSorted(value, 0, options, out);
        out.append(first ? "[\n  " : ",\n  ");
        first = false;
        jsonpieces::writeSorted(value, 1, options, out);
    };
    queryText(json, tokens, 0, write);
    if (count > 1) out.append("\n]");
    return std::move(out).finish();
}

}  // namespace

std::string JSONExtras::run(const std::string& text, const std::string& mode,
                            const Params& params) const {
    if (isBlankText(text)) return {};
    if (mode == "flatten") {
        if (auto lines = flattenByElement(text)) return std::move(*lines);
    }
    if (mode == "tree" || mode == "validate" || mode == "query") {
        if (const auto json = jsonpieces::compactText(text, true)) {
            if (mode == "validate") {
                const bool object = json->front() == '{';
                return "Valid JSON · " + std::string(object ? "object with " : "array of ") +
                       std::to_string(jsonpieces::itemCount(*json)) + (object ? " keys" : "") +
                       " · " + std::to_string(countLeavesOf(*json)) + " leaf values";
            }
            if (mode == "query")
                return queryPieces(*json, pathTokens(params.string("path")),
                                   textrun::resultSinkFor(*this));
            std::uint64_t treeBytes = 0;
            addTreeBytesOf(*json, 0, 0, treeBytes);
            if (treeBytes > kMaxPathBytes)
                throw ToolError::invalidInput("The tree would be larger than 512 MB.");
            textrun::ResultWriter out(textrun::resultSinkFor(*this));
            TreeLines lines(out);
            walkText(*json, "", "", true, true, lines);
            return std::move(out).finish();
        }
    }
    const Json document = load(text);

    if (mode == "validate") {
        std::string description = "value";
        if (const auto* members = document.object())
            description = "object with " + std::to_string(members->size()) + " keys";
        else if (const auto* items = document.array())
            description = "array of " + std::to_string(items->size());
        return "Valid JSON · " + description + " · " + std::to_string(countLeaves(document)) +
               " leaf values";
    }
    if (mode == "flatten") {
        checkPathBytes(document);
        LeafLines lines;
        std::string path;
        lines.walk(document, path);
        return lines.take();
    }
    if (mode == "unflatten") {
        const auto* members = document.object();
        if (!members) throw ToolError::invalidInput("Expected a flat object of path keys.");
        Node root{Node::Kind::object, Json(), {}, {}};
        Placer placer;
        for (const auto& [key, value] : *members) {
            const auto tokens = pathTokens(key);
            if (tokens.size() > kMaxPathTokens)
                throw ToolError::invalidInput("The key " + quote::input(key) +
                                              " is nested too deeply.");
            placer.place(root, key, tokens, 0, value);
        }
        return dump(Placer::toJson(root), true);
    }
    if (mode == "query") {
        const auto results = query(document, pathTokens(params.string("path")));
        if (results.empty()) return "No match.";
        if (results.size() == 1) return dump(results[0], true);
        return dump(Json(Json::Array(results.begin(), results.end())), true);
    }
    if (mode == "tree") {
        std::uint64_t treeBytes = 0;
        addTreeBytes(document, 0, 0, treeBytes);
        if (treeBytes > kMaxPathBytes)
            throw ToolError::invalidInput("The tree would be larger than 512 MB.");
        textrun::ResultWriter out(textrun::resultSinkFor(*this));
        TreeLines lines(out);
        walk(document, "", "", true, true, lines);
        return std::move(out).finish();
    }
    if (mode == "diff") {
        const std::string& otherText = params.string("other");
        const Json other = load(otherText.empty() ? std::string_view("null") : otherText);
        checkPathBytes(document);
        checkPathBytes(other);
        auto leafMap = [](const Json& doc) {
            std::vector<std::pair<std::string, Json>> leaves;
            flatten(doc, "", leaves);
            std::map<std::string, std::string> map;
            for (const auto& [path, leaf] : leaves) map.emplace(path, dump(leaf, false));
            return map;
        };
        const auto left = leafMap(document);
        const auto right = leafMap(other);
        // The input's paths in ascending order, then the paths only the other document has.
        std::vector<std::string> lines;
        for (const auto& [path, value] : left) {
            const auto other = right.find(path);
            if (other == right.end()) {
                lines.push_back("- " + path + ": " + value);
            } else if (other->second != value) {
                lines.push_back("~ " + path + ": " + value + " → " + other->second);
            }
        }
        for (const auto& [path, value] : right) {
            if (!left.count(path)) lines.push_back("+ " + path + ": " + value);
        }
        return lines.empty() ? "Identical." : joined(lines, "\n");
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
