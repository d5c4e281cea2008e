#include "tools/data/JsonPieces.hpp"

#include <algorithm>
#include <utility>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "tools/data/JsonElements.hpp"

namespace quorvant::jsonpieces {

std::optional<std::string> compactText(std::string_view text, bool nonFiniteWords) {
    if (text.size() <= kWholeBytes) return std::nullopt;
    Json::WriteOptions compact;
    compact.nonFiniteWords = nonFiniteWords;
    auto json = Json::rewrite(text, true, compact);
    // Places in it are kept in 32 bits.
    if (!json || readsWhole(*json) || json->size() > UINT32_MAX) return std::nullopt;
    return json;
}

bool readsWhole(std::string_view value) {
    return value.size() <= kWholeBytes || (value.front() != '[' && value.front() != '{');
}

Json readWhole(std::string_view value) {
    auto json = Json::parseJson5(value);
    return json ? std::move(*json) : Json();
}

std::string keyOf(std::string_view written) {
    if (written.find('\\') == std::string_view::npos)
        return std::string(written.substr(1, written.size() - 2));
    const auto key = Json::parse(written);
    return key && key->string() ? *key->string() : std::string();
}

std::size_t itemCount(std::string_view container) {
    std::size_t count = 0;
    jsonelements::forEachItem(container, container.front(), [&](std::string_view) { ++count; });
    return count;
}

std::string_view LongObject::writtenKey(const Place& m) const {
    std::size_t end = m.key + 1;
    while (text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    return text.substr(m.key, end + 1 - m.key);
}

std::string_view LongObject::value(const Place& m) const {
    const std::size_t begin = m.key + writtenKey(m).size() + 1;
    return text.substr(begin, m.end - begin);
}

LongObject sortedObject(std::string_view text) {
    LongObject object{text, {}};
    jsonelements::forEachMember(text, [&](std::string_view key, std::string_view value) {
        object.members.push_back(
            {static_cast<std::uint32_t>(key.data() - text.data()),
             static_cast<std::uint32_t>(value.data() + value.size() - text.data())});
    });
    textrun::Pace pace(1 << 12);
    std::sort(
        object.members.begin(), object.members.end(),
        [&](const LongObject::Place& a, const LongObject::Place& b) {
            pace.check();
            const auto x = object.writtenKey(a);
            const auto y = object.writtenKey(b);
            // Keys without escapes compare as written.
            if (x.find('\\') == std::string_view::npos && y.find('\\') == std::string_view::npos)
                return x.substr(1, x.size() - 2) < y.substr(1, y.size() - 2);
            return keyOf(x) < keyOf(y);
        });
    return object;
}

namespace {

void addIndentUnitsOfValue(const Json& value, std::uint64_t depth, std::uint64_t limit,
                           std::uint64_t& total) {
    if (total > limit) return;
    total += 2 * depth + 1;
    if (const auto* members = value.object()) {
        for (const auto& member : *members)
            addIndentUnitsOfValue(member.second, depth + 1, limit, total);
    } else if (const auto* items = value.array()) {
        for (const auto& item : *items) addIndentUnitsOfValue(item, depth + 1, limit, total);
    }
}

// `written` (a value written at depth 0) added to `out` as if written `depth` levels down.
void appendIndented(textrun::ResultWriter& out, std::string_view written, std::size_t depth) {
    const std::string indent(2 * depth, ' ');
    for (std::size_t at = 0;;) {
        const std::size_t line = written.find('\n', at);
        if (line == std::string_view::npos) {
            out.append(written.substr(at));
            return;
        }
        out.append(written.substr(at, line + 1 - at));
        out.append(indent);
        at = line + 1;
    }
}

void newline(textrun::ResultWriter& out, std::size_t depth) {
    out.push_back('\n');
    for (std::size_t i = 0; i < depth; ++i) out.append("  ");
}

}  // namespace

void addIndentUnits(std::string_view value, std::uint64_t depth, std::uint64_t limit,
                    std::uint64_t& total) {
    if (total > limit) return;
    if (readsWhole(value)) return addIndentUnitsOfValue(readWhole(value), depth, limit, total);
    total += 2 * depth + 1;
    jsonelements::forEach(
        value, [&](std::string_view element) { addIndentUnits(element, depth + 1, limit, total); });
    jsonelements::forEachMember(value, [&](std::string_view, std::string_view member) {
        addIndentUnits(member, depth + 1, limit, total);
    });
}

void writeSorted(std::string_view value, std::size_t depth, const Json::WriteOptions& options,
                 textrun::ResultWriter& out) {
    if (readsWhole(value)) {
        Json::WriteOptions sorted = options;
        sorted.pretty = true;
        sorted.sortedKeys = true;
        appendIndented(out, readWhole(value).write(sorted).value_or(std::string()), depth);
        return;
    }
    if (value.front() == '[') {
        out.push_back('[');
        bool first = true;
        jsonelements::forEach(value, [&](std::string_view element) {
            if (!first) out.push_back(',');
            first = false;
            newline(out, depth + 1);
            writeSorted(element, depth + 1, options, out);
        });
        newline(out, depth);
        out.push_back(']');
        return;
    }
    const LongObject object = sortedObject(value);
    out.push_back('{');
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        if (i > 0) out.push_back(',');
        newline(out, depth + 1);
        // Compact text writes a key as the writer does, slashes as they are.
        out.append(object.writtenKey(object.members[i]));
        out.append(options.tightColon ? ": " : " : ");
        writeSorted(object.value(object.members[i]), depth + 1, options, out);
    }
    newline(out, depth);
    out.push_back('}');
}

}  // namespace quorvant::jsonpieces
