/*
 * Turns one sample JSON document into TypeScript interfaces, Swift structs or a JSON Schema. run()
 * parses the text, or just the first element when the document is a filled array, and then takes
 * one of two paths. The schema path builds a Json value recursively and writes it out. The other
 * hands the sample to a Generator, whose type() must run before render(): it returns a type
 * expression and collects declarations for the objects it meets on the way.
 */
#include "tools/developer/JSONCodegen.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/text/CaseConversion.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {
        .id = JSONCodegen::kId,
        .title = "JSON to types",
        .symbol = "curlybraces.square",
        .category = ToolCategory::developer,
        .summary =
            "Generate TypeScript interfaces, Swift Codable structs or JSON Schema from JSON.",
        .keywords = {"typescript", "interface", "swift", "codable", "schema", "types", "generate"},
        .modes = {{"ts", "TypeScript"}, {"swift", "Swift Codable"}, {"schema", "JSON Schema"}},
        .parameters = {ToolParameter::text("root", "Root name", "Root")},
        .sample =
            R"({"id":7,"name":"Ana","tags":["admin"],"address":{"city":"Lisbon","zip":"1100"}})"};
}

// The result points into `members`, so that object must stay alive and unchanged while the list is
// in use. Sorting by key makes the output independent of the member order in the sample.
std::vector<const std::pair<std::string, Json>*> sortedMembers(const Json::Object& members) {
    std::vector<const std::pair<std::string, Json>*> order;
    for (const auto& m : members) order.push_back(&m);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
    return order;
}

// Decides whether a key can stand unquoted as a field name: ASCII letters, digits and underscore,
// with no digit first. "zip2" passes, "2zip" and "user-id" do not. `dollar` also admits "$", which
// TypeScript allows in names.
bool isIdentifier(const std::string& key, bool dollar) {
    const auto start = [&](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (dollar && c == '$');
    };
    if (key.empty() || !start(key[0])) return false;
    return std::all_of(key.begin() + 1, key.end(),
                       [&](char c) { return start(c) || (c >= '0' && c <= '9'); });
}

struct Declaration {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
};

class Generator {
  public:
    explicit Generator(bool swift) : swift_(swift) {}

    // Scalars and arrays come back as a plain expression; an object is added to declarations_ and
    // comes back as its type name. An array passes `name` on to its first element, so the member
    // "tags":[{"id":1}] declares Tag and gives Tag[] in TypeScript.
    std::string type(const Json& value, const std::string& name) {
        if (value.isBool()) return swift_ ? "Bool" : "boolean";
        if (value.isNumber())
            return value.isInteger() ? (swift_ ? "Int" : "number") : (swift_ ? "Double" : "number");
        if (value.isString()) return swift_ ? "String" : "string";
        if (value.isNull()) return swift_ ? "String?" : "null";
        if (const auto* items = value.array()) {
            const std::string element =
                items->empty() ? (swift_ ? "String" : "unknown") : type(items->front(), name);
            return swift_ ? "[" + element + "]" : element + "[]";
        }
        const auto* members = value.object();
        if (!members) return swift_ ? "String" : "unknown";
        const std::string typeName = pascal(name);
        // A type name is declared once. A later object that arrives at the same name gets that
        // name back without its members being read.
        for (const auto& d : declarations_) {
            if (d.name == typeName) return typeName;
        }
        // The slot is taken before the members are visited, so a parent is printed ahead of the
        // types it uses. It is kept as an index because nested calls append to declarations_,
        // which may move its elements and would leave a reference dangling.
        const std::size_t index = declarations_.size();
        declarations_.push_back({typeName, {}});
        std::vector<std::pair<std::string, std::string>> fields;
        for (const auto* member : sortedMembers(*members)) {
            const std::string& key = member->first;
            // A trailing "s" is dropped to name one element of a list: "tags" leads to Tag. The
            // field itself keeps the full key.
            const std::string child =
                !key.empty() && key.back() == 's' ? key.substr(0, key.size() - 1) : key;
            fields.emplace_back(key, type(member->second, child));
        }
        declarations_[index].fields = std::move(fields);
        return typeName;
    }

    std::string render() const {
        std::string out;
        for (std::size_t i = 0; i < declarations_.size(); ++i) {
            if (i > 0) out += "\n\n";
            out += render(declarations_[i]);
        }
        return out;
    }

    bool empty() const { return declarations_.empty(); }

  private:
    static std::string pascal(const std::string& name) {
        try {
            // A name that convertCase rejects is used as it stands rather than failing the whole
            // run.
            return convertCase(name, "pascal");
        } catch (const ToolError&) {
            return name;
        }
    }

    std::string render(const Declaration& d) const {
        std::string out =
            swift_ ? "struct " + d.name + ": Codable {\n" : "export interface " + d.name + " {\n";
        for (std::size_t i = 0; i < d.fields.size(); ++i) {
            if (i > 0) out += "\n";
            const auto& [key, expression] = d.fields[i];
            if (swift_) {
                out += "    let " + (isIdentifier(key, false) ? key : "`" + key + "`") + ": " +
                       expression;
            } else {
                out += "  " + (isIdentifier(key, true) ? key : "\"" + key + "\"") + ": " +
                       expression + ";";
            }
        }
        return out + "\n}";
    }

    bool swift_;
    std::vector<Declaration> declarations_;
};

// The text of the first element of a document that is an array, white space around it left
// out; nothing for any other document or an empty array. Only for text already known to be JSON.
std::optional<std::string_view> firstElementText(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t i = 0;
    while (i < text.size() && space(text[i])) ++i;
    // A null result sends run() to the ordinary parse of the whole text.
    if (i == text.size() || text[i] != '[') return std::nullopt;
    ++i;
    while (i < text.size() && space(text[i])) ++i;
    if (i == text.size() || text[i] == ']') return std::nullopt;
    const std::size_t begin = i;
    // Counts the brackets opened inside the element; the outer array's own bracket is already
    // behind. In [{"a":[1,2]}, 3] the comma between 1 and 2 is at depth 2, and the one after the
    // brace, at depth 0, ends the element.
    std::size_t depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string and expose
                // brackets or commas in its remainder.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // With nothing open, this bracket closes the outer array: the element was the only
            // one.
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    std::size_t end = i;
    while (end > begin && space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

JSONCodegen::JSONCodegen() : TextTool(makeDeclaration()) {}

Json JSONCodegen::schema(const Json& value) {
    auto typed = [](const char* type) { return Json(Json::Object{{"type", Json(type)}}); };
    if (value.isBool()) return typed("boolean");
    if (value.isNumber()) return typed(value.isInteger() ? "integer" : "number");
    if (value.isString()) return typed("string");
    if (value.isNull()) return typed("null");
    if (const auto* items = value.array()) {
        // For an empty array `items` is the empty schema, which accepts anything.
        return Json(
            Json::Object{{"type", Json("array")},
                         {"items", items->empty() ? Json::emptyObject() : schema(items->front())}});
    }
    if (const auto* members = value.object()) {
        Json properties = Json::emptyObject();
        Json::Array required;
        for (const auto* member : sortedMembers(*members)) {
            properties.set(member->first, schema(member->second));
            // Every member of the sample counts as required, since one sample cannot show which
            // are optional. The sorted visit also fixes the order of this list.
            required.emplace_back(member->first);
        }
        return Json(Json::Object{{"type", Json("object")},
                                 {"properties", std::move(properties)},
                                 {"required", Json(std::move(required))}});
    }
    return Json::emptyObject();
}

std::string JSONCodegen::run(const std::string& text, const std::string& mode,
                             const Params& params) const {
    // Of an array only the first element is described. A long array is checked by reading it
    // through without building it, and only that element is built: the whole of a large
    // document in memory would take many times its size.
    std::optional<Json> document;
    bool firstOnly = false;
    if (const auto first = firstElementText(text)) {
        // firstElementText does not validate, so the rewrite of the whole text is the check that
        // what follows the first element is JSON too. Its output is discarded.
        if (Json::rewrite(text, false, Json::WriteOptions{})) {
            document = Json::parse(*first);
            firstOnly = document.has_value();
        }
    }
    // Reached for objects, scalars and empty arrays, and for text that failed the check above,
    // which is then reported as invalid here.
    if (!firstOnly) document = Json::parse(text);
    if (!document) throw ToolError::invalidInput("Invalid JSON.");
    if (mode == "schema") {
        Json::WriteOptions options;
        options.pretty = true;
        options.sortedKeys = true;
        // The document now holds the element alone, so the array around it has to be put back.
        if (firstOnly)
            return *Json(Json::Object{{"type", Json("array")}, {"items", schema(*document)}})
                        .write(options);
        return *schema(*document).write(options);
    }
    const std::string root = params.string("root").empty() ? "Root" : params.string("root");
    const Json emptyObject = Json::emptyObject();
    const Json* sample = &*document;
    if (firstOnly) {
        // The element is already unwrapped and must not be unwrapped again: for [[1,2]] the sample
        // is [1,2], giving number[] and not number.
        sample = &*document;
    } else if (const auto* items = document->array()) {
        // An empty array is treated as an empty object, so a declaration without fields is
        // written. `emptyObject` is a local because `sample` points to it until the type is built.
        sample = items->empty() ? &emptyObject : &items->front();
    }
    Generator generator(mode == "swift");
    const std::string expression = generator.type(*sample, root);
    // No declaration means that the sample held no object; its expression is then written as an
    // alias, such as "type Root = number;".
    if (!generator.empty()) return generator.render();
    return mode == "swift" ? "typealias " + root + " = " + expression
                           : "type " + root + " = " + expression + ";";
}

}  // namespace quorvant
