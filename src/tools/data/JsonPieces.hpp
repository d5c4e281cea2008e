// A long JSON document read a piece at a time, for the JSON tools: its compact text (as
// Json::rewrite writes it) is split into elements and members wherever it is long, and only a
// value of at most kWholeBytes is ever built, where the whole document as a tree would take many
// times its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/Json.hpp"

namespace quorvant {

namespace textrun {
class ResultWriter;
}

namespace jsonpieces {

constexpr std::size_t kWholeBytes = std::size_t{1} << 16;

// The compact text of a document longer than kWholeBytes, written with `nonFiniteWords` (so
// without it a NaN or an infinity gives nothing); nothing for a shorter one, one that does not
// read (reading it whole says why) or one that repeats a key.
std::optional<std::string> compactText(std::string_view text, bool nonFiniteWords);

// Whether a value's compact text is short enough, or a scalar, to be read whole.
bool readsWhole(std::string_view value);
// Whether compact text is a scalar or an empty array or object: what has no members or elements.
inline bool isLeaf(std::string_view value) {
    return (value.front() != '[' && value.front() != '{') || value.size() == 2;
}
// The value of compact text (null for text that is not).
Json readWhole(std::string_view value);
// A key as compact text writes it, in its double quotes, read.
std::string keyOf(std::string_view written);
// The number of elements of a compact array or members of a compact object.
std::size_t itemCount(std::string_view container);

// The members of a compact object, as places in its text: where each key begins and where its
// value ends, two numbers a member (an object of millions of short members has them all here).
struct LongObject {
    struct Place {
        std::uint32_t key;
        std::uint32_t end;
    };
    std::string_view text;
    std::vector<Place> members;

    // The key as written, in its quotes.
    std::string_view writtenKey(const Place& m) const;
    std::string_view value(const Place& m) const;
};
// The members in the order of their keys read (byte order), as a sorted write gives them.
LongObject sortedObject(std::string_view text);

// The indentation units (2 × depth + 1 a value) of the value at `depth`, added to `total`; stops
// adding once past `limit`.
void addIndentUnits(std::string_view value, std::uint64_t depth, std::uint64_t limit,
                    std::uint64_t& total);
// Writes the value as Json::write with `options` (pretty, sorted keys, slashes as they are)
// writes it, laid out as if `depth` levels down.
void writeSorted(std::string_view value, std::size_t depth, const Json::WriteOptions& options,
                 textrun::ResultWriter& out);

}  // namespace jsonpieces

}  // namespace quorvant
