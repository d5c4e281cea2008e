// Small text helpers shared by the output-shape readers: lines, characters, letters, numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvant::shapetext {

// The pieces of `text` between "\n", empty pieces included.
std::vector<std::string_view> splitLines(std::string_view text);

// `text` without white space (space separators and the tab) at either end; the common case of
// an ordinary first and last byte costs two comparisons.
std::string_view trim(std::string_view text);

// User-perceived characters in `text`, counted up to `cap` + 1 at most (enough to compare with
// cap).
std::size_t characterCount(std::string_view text, std::size_t cap);

// True when `text` has more than `cap` user-perceived characters. Cheap when the byte or code
// point count already settles it.
bool longerThan(std::string_view text, std::size_t cap);

// Byte offsets of the leftmost run of two or more white-space characters (ICU's \s, the
// White_Space property) or of a single tab, whichever starts first; none when there is neither.
std::optional<std::pair<std::size_t, std::size_t>> findSeparator(std::string_view line);

// True when `text` holds a Unicode letter or mark.
bool hasLetter(std::string_view text);

// A number from text a pattern has limited to digits, points and a leading minus: the whole
// text must read in the C locale.
std::optional<double> readNumber(std::string_view text);

}  // namespace quorvant::shapetext
