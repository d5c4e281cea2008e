/*
 * Splits long compact JSON into pieces so that a large document can be measured, counted or
 * written with sorted keys without building it whole. A ContainerEnds records where long
 * containers close and puts itself on a per-thread chain, which forEachItem asks through closeOf
 * when it meets a nested container. On top of that, the recursive walks go down from value to
 * value: one that readsWhole accepts is built as a Json, and a longer one is split again into
 * views of the same text. Those views and the recorded offsets point into the caller's compact
 * text, which must therefore outlive them unchanged.
 */
#include "tools/data/JsonPieces.hpp"

#include <algorithm>
#include <utility>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextRunStop.hpp"
#include "tools/data/JsonElements.hpp"

namespace quorvant::jsonelements {

namespace {

// Head of the chain of live ContainerEnds, one per thread, so walks on different threads do not
// see each other's records.
thread_local ContainerEnds* currentEnds = nullptr;

}  // namespace

// One pass with a stack of open brackets: a closing bracket pairs with the offset on top. The
// object joins the chain last, after its vectors are final, and keeps the previous head in outer_
// for the destructor to restore.
ContainerEnds::ContainerEnds(std::string_view json) : text_(json), outer_(currentEnds) {
    // Places are kept in 32 bits; a longer text is walked without them.
    if (json.size() <= UINT32_MAX) {
        std::vector<std::uint32_t> open;
        bool inString = false;
        textrun::Pace pace(1 << 20);
        for (std::size_t i = 0; i < json.size(); ++i) {
            pace.check();
            const char c = json[i];
            if (inString) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                open.push_back(static_cast<std::uint32_t>(i));
            } else if ((c == ']' || c == '}') && !open.empty()) {
                const std::uint32_t at = open.back();
                open.pop_back();
                // Both brackets count towards the length: opening at 10 and closing at 265 makes
                // 256 bytes and is recorded, closing at 264 makes 255 and is not.
                if (i - at + 1 >= kRecorded) {
                    opens_.push_back(at);
                    closes_.push_back(static_cast<std::uint32_t>(i));
                }
            }
        }
        // Recorded as they close: put in the order they open.
        std::vector<std::uint32_t> order(opens_.size());
        // Sorting a list of indices lets opens_ and closes_ be rearranged by the same order, so
        // entry k of both still describes one container. closeOf's binary search depends on the
        // ascending opens_.
        for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return opens_[a] < opens_[b]; });
        std::vector<std::uint32_t> opens(order.size());
        std::vector<std::uint32_t> closes(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            opens[k] = opens_[order[k]];
            closes[k] = closes_[order[k]];
        }
        opens_ = std::move(opens);
        closes_ = std::move(closes);
    }
    currentEnds = this;
}

// Restores the head that was current at construction, so instances on a thread must be destroyed
// in reverse order of construction, as nested scopes do.
ContainerEnds::~ContainerEnds() {
    currentEnds = outer_;
}

// Goes from the innermost instance outwards to the first whose text holds the pointer, and answers
// from that one alone. A container too short to be recorded gives null, and the caller then counts
// brackets itself. A text too long for 32-bit places has no entries, so it gives null as well.
const char* ContainerEnds::closeOf(const char* open) {
    for (const ContainerEnds* ends = currentEnds; ends; ends = ends->outer_) {
        if (open < ends->text_.data() || open >= ends->text_.data() + ends->text_.size()) continue;
        const auto at = static_cast<std::uint32_t>(open - ends->text_.data());
        const auto found = std::lower_bound(ends->opens_.begin(), ends->opens_.end(), at);
        if (found == ends->opens_.end() || *found != at) return nullptr;
        return ends->text_.data() +
               ends->closes_[static_cast<std::size_t>(found - ends->opens_.begin())];
    }
    return nullptr;
}

}  // namespace quorvant::jsonelements

namespace quorvant::jsonpieces {

// Both lengths are tested: an input over kWholeBytes that shrinks to kWholeBytes or less once its
// white space is gone also gives nothing, and the caller then reads it whole.
std::optional<std::string> compactText(std::string_view text, bool nonFiniteWords) {
    if (text.size() <= kWholeBytes) return std::nullopt;
    Json::WriteOptions compact;
    compact.nonFiniteWords = nonFiniteWords;
    auto json = Json::rewrite(text, true, compact);
    // Places in it are kept in 32 bits.
    if (!json || readsWhole(*json) || json->size() > UINT32_MAX) return std::nullopt;
    return json;
}

// The size is tested first, so front() is not reached for an empty view.
bool readsWhole(std::string_view value) {
    return value.size() <= kWholeBytes || (value.front() != '[' && value.front() != '{');
}

Json readWhole(std::string_view value) {
    // The YAML reader's blocks may hold flow collections as deep as JSON's own limit.
    auto json = Json::parseJson5(value, nullptr, 2 * Json::kDefaultMaxDepth);
    return json ? std::move(*json) : Json();
}

std::string keyOf(std::string_view written) {
    if (written.find('\\') == std::string_view::npos)
        return std::string(written.substr(1, written.size() - 2));
    const auto key = Json::parse(written);
    return key && key->string() ? *key->string() : std::string();
}

// Needs non-empty text, since its first character selects the kind of container. A scalar or an
// empty container gives 0, because forEachItem then calls nothing.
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

// The value begins one past the key's closing quote, after the colon. In {"ab":17} the key is at 1
// and takes 4 bytes with its quotes, so the value begins at 6 and ends before 8.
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
    // Quotes are cut off before comparing because they would disturb the order: a space sorts
    // before a quote, so "a b" would come ahead of "a". A key with an escape is read first, since
    // its backslash says nothing about where the character it stands for sorts.
    auto compare = [&](const LongObject::Place& a, const LongObject::Place& b) {
        pace.check();
        const auto x = object.writtenKey(a);
        const auto y = object.writtenKey(b);
        // Keys without escapes compare as written.
        if (x.find('\\') == std::string_view::npos && y.find('\\') == std::string_view::npos)
            return x.substr(1, x.size() - 2).compare(y.substr(1, y.size() - 2));
        return keyOf(x).compare(keyOf(y));
    };
    // Stability matters: equal keys stay in text order, so the last of a run is the one written
    // last, which the loop below keeps.
    std::stable_sort(
        object.members.begin(), object.members.end(),
        [&](const LongObject::Place& a, const LongObject::Place& b) { return compare(a, b) < 0; });
    // A key written more than once (as the YAML reader writes a repeated one) counts once, with
    // the value written last, as reading the object whole takes it.
    std::size_t kept = 0;
    // Skips a member whose successor has the same key. Keys a, b, a sort to a, a, b; the first a
    // is passed over, the second a and b move to the front, and kept ends at 2.
    for (std::size_t i = 0; i < object.members.size(); ++i) {
        if (i + 1 < object.members.size() && compare(object.members[i], object.members[i + 1]) == 0)
            continue;
        object.members[kept++] = object.members[i];
    }
    object.members.resize(kept);
    return object;
}

namespace {

// The same count as addIndentUnits, over a built tree. For [1,[2]] at depth 0 it adds 1 for the
// outer array, 3 for the 1, 3 for the inner array and 5 for the 2, 12 in all.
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
    // The first line gets no indent, because the caller has already placed it after a key or a
    // line start. JSON escapes line breaks inside strings, so each '\n' found here belongs to the
    // layout.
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
    // A leaf counts the same without being read.
    if (isLeaf(value)) {
        total += 2 * depth + 1;
        return;
    }
    if (readsWhole(value)) return addIndentUnitsOfValue(readWhole(value), depth, limit, total);
    total += 2 * depth + 1;
    // Both walks are called without testing the kind: the one whose bracket does not match returns
    // at once, having called nothing.
    jsonelements::forEach(
        value, [&](std::string_view element) { addIndentUnits(element, depth + 1, limit, total); });
    jsonelements::forEachMember(value, [&](std::string_view, std::string_view member) {
        addIndentUnits(member, depth + 1, limit, total);
    });
}

void writeSorted(std::string_view value, std::size_t depth, const Json::WriteOptions& options,
                 textrun::ResultWriter& out) {
    // A short value is laid out from depth 0 and then shifted. Empty containers always end here,
    // so the code below has at least one item to write between its brackets.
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
