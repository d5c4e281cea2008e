// Text segmentation by the Unicode rules (UAX #29): user-perceived characters, words, sentences
// and lines. Segments are views into the given text.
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
// The first `count` user-perceived characters; looks no further into the text than it needs.
std::string_view firstGraphemes(std::string_view text, std::size_t count);

// Whether the scalar joins the character before it (grapheme Extend, SpacingMark or ZWJ).
bool extendsCharacter(char32_t c);
// Whether the scalar joins the character after it (grapheme Prepend).
bool isPrepend(char32_t c);
// True when the single-byte (ASCII, non-control) character at byte `i` stands alone as a
// user-perceived character: nothing before it pulls it in and nothing after it extends it.
bool standsAlone(std::string_view text, std::size_t i);
// Whether the scalar starting at byte `i` joins the character before it; false at the end.
bool extendsAt(std::string_view text, std::size_t i);
// Whether the scalar ending just before byte `i` joins the character after it; false at the start.
bool prependsAt(std::string_view text, std::size_t i);

// Word segments that hold letters, numbers or ideographs; spaces and punctuation are skipped.
void forEachWord(std::string_view text, const SegmentFn& f);
std::size_t wordCount(std::string_view text);

// Sentence segments, trailing spaces and line breaks included; together they cover the text.
void forEachSentence(std::string_view text, const SegmentFn& f);

// True for the characters that end a line: LF, VT, FF, CR, NEL, LS and PS.
bool isLineBreak(char32_t c);
// The pieces between line breaks (a CR LF pair is one break); empty pieces are kept.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace quorvant::unicode
