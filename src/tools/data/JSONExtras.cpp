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
    // A leaf counts the same without being read.
    if (jsonpieces::isLeaf(text)) {
        total += 5 * depth + label + 16;
        return;
    }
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
    if (jsonpieces::isLeaf(text)) return 1;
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

// addPathBytes of the value the text reads as.
void addPathBytesOf(std::string_view text, std::uint64_t prefix, std::uint64_t& total) {
    if (total > kMaxPathBytes) return;
    if (jsonpieces::isLeaf(text)) {
        total += prefix + 1;
        return;
    }
    if (readsWhole(text)) return addPathBytes(readWhole(text), prefix, total);
    std::size_t index = 0;
    jsonelements::forEach(text, [&](std::string_view element) {
        addPathBytesOf(element, prefix + 2 + digitCount(index++), total);
    });
    jsonelements::forEachMember(text, [&](std::string_view key, std::string_view value) {
        addPathBytesOf(value, prefix + (prefix == 0 ? 0 : 1) + jsonpieces::keyOf(key).size(),
                       total);
    });
}

// a + b against c + d, byte by byte as unsigned characters: below, equal or above zero.
int compareJoined(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    const std::size_t left = a.size() + b.size();
    const std::size_t right = c.size() + d.size();
    for (std::size_t i = 0; i < left && i < right; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : b[i - a.size()]);
        const auto y = static_cast<unsigned char>(i < c.size() ? c[i] : d[i - c.size()]);
        if (x != y) return x < y ? -1 : 1;
    }
    return left < right ? -1 : left > right ? 1 : 0;
}

// The leaves of compact text as flatten gives them, a path and the compact text of its value, in
// ascending order of their paths (byte order, as a map of them holds them), each path once with
// the first value flatten gives it. A long container is walked a child at a time, its children
// in the order of their paths; only a short one, or children whose paths mingle (a key that goes
// on where another ends, such as "a" and "a.b"), has its leaves gathered and sorted.
class SortedLeaves {
  public:
    explicit SortedLeaves(std::string_view json) : root_(json) {}

    // Moves to the next leaf; false after the last.
    bool next() {
        while (true) {
            if (!started_) {
                started_ = true;
                if (enter(root_)) return fresh();
                continue;
            }
            if (frames_.empty()) return false;
            pace_.check();
            Frame& frame = frames_.back();
            if (!frame.leaves.empty()) {
                if (frame.at == frame.leaves.size()) {
                    frames_.pop_back();
                    continue;
                }
                const auto& leaf = frame.leaves[frame.at++];
                path_ = leaf.first;
                value_ = leaf.second;
                if (fresh()) return true;
                continue;
            }
            if (frame.at == frame.items.size()) {
                frames_.pop_back();
                continue;
            }
            // Children whose paths mingle with the first's are gathered together.
            std::size_t end = frame.at + 1;
            if (!jsonpieces::isLeaf(childValue(frame, frame.items[frame.at]))) {
                while (end < frame.items.size() &&
                       startsWith(frame, frame.items[end], frame.items[frame.at]))
                    ++end;
            }
            if (end > frame.at + 1) {
                std::vector<Item> group(frame.items.begin() + static_cast<std::ptrdiff_t>(frame.at),
                                        frame.items.begin() + static_cast<std::ptrdiff_t>(end));
                frame.at = end;
                gather(frame, std::move(group));
                continue;
            }
            const Item item = frame.items[frame.at++];
            path_.resize(frame.pathSize);
            appendSegment(frame, item, path_);
            if (enter(childValue(frame, item))) {
                if (fresh()) return true;
            }
        }
    }

    const std::string& path() const { return path_; }
    std::string_view value() const { return value_; }

  private:
    // A child of a long container: where its text begins and ends in the container's text, and
    // for an array its index.
    struct Item {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t index;
    };
    struct Frame {
        std::string_view text;
        std::size_t pathSize = 0;
        bool object = false;
        bool bare = false;  // the path is empty here, so keys follow without a dot
        std::vector<Item> items;
        std::vector<std::pair<std::string, std::string_view>> leaves;
        std::size_t at = 0;
    };

    // Whether this leaf's path differs from the last one given.
    bool fresh() {
        if (given_ && path_ == last_) return false;
        given_ = true;
        last_ = path_;
        return true;
    }

    static std::string_view childValue(const Frame& frame, const Item& item) {
        const std::string_view child = frame.text.substr(item.begin, item.end - item.begin);
        if (!frame.object) return child;
        std::size_t at = 1;
        while (child[at] != '"') at += child[at] == '\\' ? 2 : 1;
        return child.substr(at + 2);
    }

    static std::string_view writtenKey(const Frame& frame, const Item& item) {
        const std::string_view child = frame.text.substr(item.begin, item.end - item.begin);
        std::size_t at = 1;
        while (child[at] != '"') at += child[at] == '\\' ? 2 : 1;
        return child.substr(0, at + 1);
    }

    // The key of a member, read; `store` holds it when it had escapes.
    static std::string_view key(const Frame& frame, const Item& item, std::string& store) {
        const std::string_view written = writtenKey(frame, item);
        if (written.find('\\') == std::string_view::npos)
            return written.substr(1, written.size() - 2);
        store = jsonpieces::keyOf(written);
        return store;
    }

    // What every path below a child goes on with after its key or index: a dot below an object
    // (none where the path is still empty), a bracket below an array, nothing for a leaf.
    static std::string_view follower(const Frame& frame, std::string_view key,
                                     std::string_view value) {
        if (jsonpieces::isLeaf(value)) return {};
        if (value.front() == '[') return "[";
        return frame.bare && key.empty() ? std::string_view() : std::string_view(".");
    }

    // The text every path below a child begins with, after the container's own path.
    static std::string head(const Frame& frame, const Item& item) {
        std::string store;
        const std::string_view name = key(frame, item, store);
        std::string text(name);
        text += follower(frame, name, childValue(frame, item));
        return text;
    }

    // Whether the paths of `item` all begin with the text every path of `first` begins with.
    static bool startsWith(const Frame& frame, const Item& item, const Item& first) {
        return frame.object && head(frame, item).starts_with(head(frame, first));
    }

    static void appendSegment(const Frame& frame, const Item& item, std::string& path) {
        if (!frame.object) {
            path += '[';
            path += std::to_string(item.index);
            path += ']';
            return;
        }
        std::string store;
        if (!frame.bare) path += '.';
        path += key(frame, item, store);
    }

    // Gives the leaf, or sets out the container the text holds; false when it gave nothing yet.
    bool enter(std::string_view text) {
        if (jsonpieces::isLeaf(text)) {
            value_ = text;
            return true;
        }
        Frame frame;
        frame.text = text;
        frame.pathSize = path_.size();
        frame.object = text.front() == '{';
        frame.bare = path_.empty();
        if (jsonpieces::readsWhole(text)) {
            std::string path = path_;
            collect(text, path, frame.leaves);
            sortLeaves(frame.leaves);
            frames_.push_back(std::move(frame));
            return false;
        }
        const char* base = text.data();
        std::uint32_t index = 0;
        jsonelements::forEachItem(text, text.front(), [&](std::string_view child) {
            frame.items.push_back({static_cast<std::uint32_t>(child.data() - base),
                                   static_cast<std::uint32_t>(child.data() + child.size() - base),
                                   index++});
        });
        textrun::Pace pace(1 << 12);
        const Frame& f = frame;
        if (frame.object) {
            std::sort(frame.items.begin(), frame.items.end(), [&](const Item& x, const Item& y) {
                pace.check();
                std::string a;
                std::string b;
                const std::string_view xKey = key(f, x, a);
                const std::string_view yKey = key(f, y, b);
                return compareJoined(xKey, follower(f, xKey, childValue(f, x)), yKey,
                                     follower(f, yKey, childValue(f, y))) < 0;
            });
        } else {
            // "[10]" comes before "[2]" and after "[1" of "[1]": the digits in byte order, a
            // number before those it begins.
            std::sort(frame.items.begin(), frame.items.end(), [&](const Item& x, const Item& y) {
                pace.check();
                char a[16];
                char b[16];
                char* aEnd = std::to_chars(a, a + sizeof a, x.index).ptr;
                char* bEnd = std::to_chars(b, b + sizeof b, y.index).ptr;
                *aEnd++ = ']';
                *bEnd++ = ']';
                return std::string_view(a, static_cast<std::size_t>(aEnd - a)) <
                       std::string_view(b, static_cast<std::size_t>(bEnd - b));
            });
        }
        frames_.push_back(std::move(frame));
        return false;
    }

    // The leaves below children whose paths mingle, gathered in the order flatten gives them and
    // sorted, as a frame of their own.
    void gather(const Frame& parent, std::vector<Item> group) {
        // Flatten takes the members in the order of their keys.
        std::sort(group.begin(), group.end(), [&](const Item& x, const Item& y) {
            std::string a;
            std::string b;
            return key(parent, x, a) < key(parent, y, b);
        });
        Frame frame;
        frame.pathSize = parent.pathSize;
        for (const Item& item : group) {
            std::string path = path_.substr(0, parent.pathSize);
            appendSegment(parent, item, path);
            collect(childValue(parent, item), path, frame.leaves);
        }
        sortLeaves(frame.leaves);
        frames_.push_back(std::move(frame));
    }

    // Appends the leaves below `text` in flatten order, their paths going on from `path`.
    static void collect(std::string_view text, std::string& path,
                        std::vector<std::pair<std::string, std::string_view>>& into) {
        if (jsonpieces::isLeaf(text)) {
            into.emplace_back(path, text);
            return;
        }
        const std::size_t at = path.size();
        if (text.front() == '[') {
            std::size_t index = 0;
            jsonelements::forEach(text, [&](std::string_view element) {
                path += '[';
                path += std::to_string(index++);
                path += ']';
                collect(element, path, into);
                path.resize(at);
            });
            return;
        }
        const auto object = jsonpieces::sortedObject(text);
        for (const auto& member : object.members) {
            if (at > 0) path += '.';
            path += jsonpieces::keyOf(object.writtenKey(member));
            collect(object.value(member), path, into);
            path.resize(at);
        }
    }

    static void sortLeaves(std::vector<std::pair<std::string, std::string_view>>& leaves) {
        textrun::Pace pace(1 << 12);
        std::stable_sort(leaves.begin(), leaves.end(), [&](const auto& x, const auto& y) {
            pace.check();
            return x.first < y.first;
        });
    }

    std::string_view root_;
    bool started_ = false;
    std::vector<Frame> frames_;
    std::string path_;
    std::string_view value_;
    std::string last_;
    bool given_ = false;
    textrun::Pace pace_{1 << 12};
};

// The tokens of a path one at a time, as pathTokens gives them, without building them all.
class PathTokens {
  public:
    explicit PathTokens(std::string_view path) : rest_(path) {
        // Only a space, a tab or a character past ASCII may begin or end white space to trim.
        const auto edge = [](char c) {
            return c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80;
        };
        if (!rest_.empty() && (edge(rest_.front()) || edge(rest_.back())))
            rest_ = whitespace::trim(rest_);
        if (!rest_.empty() && rest_[0] == '$') rest_.remove_prefix(1);
    }
    // The next token into `token`; false when none is left.
    bool next(std::string& token) {
        token.clear();
        while (!rest_.empty()) {
            const char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == ']' || c == '"' || c == '\'') continue;
            if (c == '.' || c == '[') {
                if (!token.empty()) return true;
                continue;
            }
            token += c;
        }
        return !token.empty();
    }

  private:
    std::string_view rest_;
};

// Two tokens at one place: an array index before a key, indexes by value, keys in byte order.
int compareTokens(const std::string& a, const std::string& b) {
    // Only a digit or a sign begins an index.
    const auto index = [](const std::string& t) -> std::optional<std::int64_t> {
        const char c = t.empty() ? 0 : t[0];
        if ((c < '0' || c > '9') && c != '+' && c != '-') return std::nullopt;
        return integerToken(t);
    };
    const auto x = index(a);
    const auto y = index(b);
    if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
    if (x || y) return x ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// How the token lists of two keys stand: where they first differ (or the shorter one's length),
// the order there, and whether the first runs out there.
struct TokenOrder {
    std::size_t at;
    int order;
    bool firstEnds;
    bool kindsDiffer;
};

TokenOrder orderOf(std::string_view a, std::string_view b, std::string& x, std::string& y) {
    PathTokens left(a);
    PathTokens right(b);
    for (std::size_t at = 0;; ++at) {
        const bool more = left.next(x);
        const bool otherMore = right.next(y);
        if (!more || !otherMore) return {at, more == otherMore ? 0 : more ? 1 : -1, !more, false};
        if (const int order = compareTokens(x, y); order != 0)
            return {at, order, false, integerToken(x).has_value() != integerToken(y).has_value()};
    }
}

// Unflatten of a long flat object, as placing its members one after another gives it: when no
// key's place is within another's (a key that goes on where another ends, the same place twice,
// an array and an object at one place), the result is the members in the order of their paths,
// which is written as it is read, a member at a time. Nothing when a place is shared (placing
// one after another then decides), a key is refused (placing names it) or the document is short.
std::optional<std::string> unflattenPieces(std::string_view text, TextSink* sink) {
    const auto json = jsonpieces::compactText(text, true);
    if (!json || json->front() != '{') return std::nullopt;
    const jsonelements::ContainerEnds ends(*json);
    jsonpieces::LongObject object{*json, {}};
    std::string x;
    std::string y;
    bool refused = false;
    jsonelements::forEachMember(*json, [&](std::string_view key, std::string_view value) {
        if (refused) return;
        object.members.push_back(
            {static_cast<std::uint32_t>(key.data() - json->data()),
             static_cast<std::uint32_t>(value.data() + value.size() - json->data())});
        const std::string name = jsonpieces::keyOf(key);
        PathTokens tokens(name);
        std::size_t count = 0;
        while (tokens.next(x)) {
            const auto n = integerToken(x);
            if (++count > kMaxPathTokens || (n && (*n < 0 || *n > kMaxIndex))) refused = true;
        }
        if (count == 0) refused = true;
    });
    if (refused) return std::nullopt;
    // A key read from the text, without its quotes: `store` holds it when it had escapes.
    auto keyText = [&](const jsonpieces::LongObject::Place& m, std::string& store) {
        const std::string_view written = object.writtenKey(m);
        if (written.find('\\') == std::string_view::npos)
            return written.substr(1, written.size() - 2);
        store = jsonpieces::keyOf(written);
        return std::string_view(store);
    };
    {
        std::string a;
        std::string b;
        textrun::Pace pace(1 << 12);
        std::sort(object.members.begin(), object.members.end(), [&](const auto& m, const auto& n) {
            pace.check();
            return orderOf(keyText(m, a), keyText(n, b), x, y).order < 0;
        });
        for (std::size_t i = 1; i < object.members.size(); ++i) {
            pace.check();
            const auto order =
                orderOf(keyText(object.members[i - 1], a), keyText(object.members[i], b), x, y);
            if (order.firstEnds || order.kindsDiffer) return std::nullopt;
        }
    }
    // The paths in order, with the containers they open and close: measured first (the
    // indentation and the arrays' padding, as placing counts it), then written.
    Json::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    options.nonFiniteWords = true;
    textrun::ResultWriter out(sink);
    std::uint64_t units = 0;
    std::size_t padding = 0;
    // When placing one after another pads the arrays past the bound, the key it does so at: each
    // array grows when an element past its end is first placed, at the place of that member
    // among the others.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> growths;
    auto walk = [&](bool write) {
        padding = 0;
        struct Open {
            std::string token;
            bool array;
            std::int64_t next;  // the index that comes next in an array
            // For an array while it is measured: where in the text each element is first
            // placed, and the element being placed now.
            std::vector<std::pair<std::uint32_t, std::int64_t>> firsts;
        };
        std::vector<Open> open;
        std::vector<std::string> tokens;
        std::string store;
        std::uint32_t when = 0;
        auto newline = [&](std::size_t depth) {
            if (!write) return;
            out.push_back('\n');
            for (std::size_t i = 0; i < depth; ++i) out.append("  ");
        };
        auto close = [&] {
            newline(open.size() - 1);
            if (write) out.push_back(open.back().array ? ']' : '}');
            auto& firsts = open.back().firsts;
            if (!firsts.empty()) {
                std::sort(firsts.begin(), firsts.end());
                std::int64_t end = 0;
                for (const auto& [at, index] : firsts) {
                    if (index + 1 <= end) continue;
                    growths.emplace_back(at, static_cast<std::uint32_t>(index + 1 - end));
                    end = index + 1;
                }
            }
            open.pop_back();
        };
        // Opens the place of `token` in the innermost open container, at `depth`.
        auto place = [&](const std::string& token, std::size_t depth) {
            Open& parent = open.back();
            if (parent.array) {
                const std::int64_t index = *integerToken(token);
                if (!write) parent.firsts.emplace_back(when, index);
                if (index >= parent.next)
                    padding += static_cast<std::size_t>(index + 1 - parent.next);
                for (; parent.next < index; ++parent.next) {
                    if (parent.next > 0 && write) out.push_back(',');
                    newline(depth);
                    units += 2 * depth + 1;
                    if (write) out.append("null");
                }
                if (parent.next > 0 && write) out.push_back(',');
                ++parent.next;
                newline(depth);
                return;
            }
            if (parent.next > 0 && write) out.push_back(',');
            ++parent.next;
            newline(depth);
            if (write) {
                std::string key;
                appendJsonString(key, token);
                out.append(key);
                out.append(" : ");
            }
        };
        auto openContainer = [&](const std::string& firstToken, std::size_t depth) {
            const bool array = integerToken(firstToken).has_value();
            if (write) out.push_back(array ? '[' : '{');
            units += 2 * depth + 1;
            open.push_back({std::string(), array, 0, {}});
        };
        textrun::Pace pace(1 << 12);
        for (const auto& member : object.members) {
            pace.check();
            when = member.key;
            tokens.clear();
            PathTokens reader(keyText(member, store));
            while (reader.next(x)) tokens.push_back(x);
            if (open.empty()) openContainer(tokens[0], 0);
            // The containers this path shares with the one before stay open.
            std::size_t shared = 0;
            while (shared + 1 < open.size() && shared + 1 < tokens.size() &&
                   compareTokens(open[shared + 1].token, tokens[shared]) == 0)
                ++shared;
            while (open.size() > shared + 1) close();
            // An element this member shares with those before was first placed by the earliest.
            for (std::size_t level = 0; level < shared && !write; ++level) {
                if (open[level].array) {
                    auto& first = open[level].firsts.back().first;
                    first = std::min(first, when);
                }
            }
            for (std::size_t level = shared; level < tokens.size(); ++level) {
                place(tokens[level], level + 1);
                if (level + 1 == tokens.size()) break;
                openContainer(tokens[level + 1], level + 1);
                open.back().token = tokens[level];
            }
            const std::string_view value = object.value(member);
            if (write) {
                jsonpieces::writeSorted(value, tokens.size(), options, out);
            } else {
                jsonpieces::addIndentUnits(value, tokens.size(), kMaxLayoutBytes, units);
            }
        }
        while (!open.empty()) close();
    };
    walk(false);
    if (padding > kMaxPadding) {
        std::sort(growths.begin(), growths.end());
        std::size_t total = 0;
        for (const auto& [at, growth] : growths) {
            total += growth;
            if (total <= kMaxPadding) continue;
            std::size_t end = at + 1;
            while ((*json)[end] != '"') end += (*json)[end] == '\\' ? 2 : 1;
            throw ToolError::invalidInput(
                "The key " + quote::input(jsonpieces::keyOf(json->substr(at, end + 1 - at))) +
                " makes the arrays too long to build.");
        }
    }
    if (units > kMaxLayoutBytes)
        throw ToolError::invalidInput("The result would be larger than 512 MB.");
    walk(true);
    return std::move(out).finish();
}

// The comparison of two long documents, as run gives it from them read whole: the leaves of each
// side in the order of their paths, side by side, so that neither side's leaves are ever held.
// Nothing for two short documents, or when a side does not read a piece at a time (a fault, a
// repeated key): reading them whole then says what is wrong, or compares them.
std::optional<std::string> diffPieces(std::string_view text, std::string_view otherText,
                                      TextSink* sink) {
    if (otherText.empty()) otherText = "null";
    if (text.size() <= jsonpieces::kWholeBytes && otherText.size() <= jsonpieces::kWholeBytes)
        return std::nullopt;
    Json::WriteOptions compact;
    compact.nonFiniteWords = true;
    const auto left = Json::rewrite(text, true, compact);
    if (!left) return std::nullopt;
    const auto right = Json::rewrite(otherText, true, compact);
    if (!right || left->size() > UINT32_MAX || right->size() > UINT32_MAX) return std::nullopt;
    const jsonelements::ContainerEnds leftEnds(*left);
    const jsonelements::ContainerEnds rightEnds(*right);
    for (const std::string_view side : {std::string_view(*left), std::string_view(*right)}) {
        std::uint64_t total = 0;
        addPathBytesOf(side, 0, total);
        if (total > kMaxPathBytes)
            throw ToolError::invalidInput("The paths would be larger than 512 MB.");
    }
    textrun::ResultWriter out(sink);
    bool first = true;
    auto line = [&](std::string_view sign, std::string_view path, std::string_view value) {
        if (!first) out.push_back('\n');
        first = false;
        out.append(sign);
        out.append(path);
        out.append(": ");
        out.append(value);
    };
    // The input's paths in ascending order, then the paths only the other document has.
    {
        SortedLeaves mine(*left);
        SortedLeaves theirs(*right);
        bool more = theirs.next();
        while (mine.next()) {
            while (more && theirs.path() < mine.path()) more = theirs.next();
            if (!more || theirs.path() != mine.path()) {
                line("- ", mine.path(), mine.value());
            } else if (theirs.value() != mine.value()) {
                line("~ ", mine.path(), mine.value());
                out.append(" → ");
                out.append(theirs.value());
            }
        }
    }
    {
        SortedLeaves mine(*left);
        SortedLeaves theirs(*right);
        bool more = mine.next();
        while (theirs.next()) {
            while (more && mine.path() < theirs.path()) more = mine.next();
            if (!more || mine.path() != theirs.path()) line("+ ", theirs.path(), theirs.value());
        }
    }
    if (first) return "Identical.";
    return std::move(out).finish();
}

}  // namespace

std::string JSONExtras::run(const std::string& text, const std::string& mode,
                            const Params& params) const {
    if (isBlankText(text)) return {};
    if (mode == "flatten") {
        if (auto lines = flattenByElement(text)) return std::move(*lines);
    }
    if (mode == "unflatten") {
        if (auto document = unflattenPieces(text, textrun::resultSinkFor(*this)))
            return std::move(*document);
    }
    if (mode == "diff") {
        if (auto lines = diffPieces(text, params.string("other"), textrun::resultSinkFor(*this)))
            return std::move(*lines);
    }
    if (mode == "tree" || mode == "validate" || mode == "query") {
        if (const auto json = jsonpieces::compactText(text, true)) {
            const jsonelements::ContainerEnds ends(*json);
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
