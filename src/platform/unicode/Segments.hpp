// Text segmentation by the Unicode rules (UAX #29): user-perceived characters, words and
// sentences. Segments are views into the given text.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace quorvant::unicode {

using SegmentFn = std::function<void(std::string_view)>;

// User-perceived characters (extended grapheme clusters). CR LF is one character.
void forEachGrapheme(std::string_view text, const SegmentFn& f);
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);
// Byte length of the first user-perceived character.
std::size_t firstGraphemeLength(std::string_view text);

// Word segments that hold letters, numbers or ideographs; spaces and punctuation are skipped.
void forEachWord(std::string_view text, const SegmentFn& f);
std::size_t wordCount(std::string_view text);

// Sentence segments, trailing spaces and line breaks included; together they cover the text.
void forEachSentence(std::string_view text, const SegmentFn& f);

}  // namespace quorvant::unicode
