// A built-in pattern's matches replaced in a long text a window of about a megabyte at a time:
// the match engine searches a copy of the text of two bytes a character, so a search of the
// whole of a long text would hold that copy beside it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/regex/Regex.hpp"

namespace quorvant::patternwindows {

// Whether the text may be cut before byte `at`: the byte before the cut is ASCII, no match can
// run across the cut, and what decides a match near the cut lies on its side of it (the pattern
// looks neither behind a match nor past it, or, for "^", no match can begin at the cut). Each
// side searched on its own then finds what a search of the whole finds there.
using CutTest = std::function<bool(std::string_view text, std::size_t at)>;

// The pieces of pattern.replaceAll(text, replacement), in order, for a pattern that matches no
// empty text: each window is searched on its own, cut where `cutsAt` allows once it is a
// megabyte long. A text without such a place is searched whole.
void replaceAll(std::string_view text, const regex::Regex& pattern, std::string_view replacement,
                const CutTest& cutsAt, const std::function<void(std::string_view)>& emit);

// The same written over the text itself, for well-formed UTF-8 and a replacement never longer
// than what it replaces: each window's result is no longer than the window.
void replaceAllInPlace(std::string& text, const regex::Regex& pattern, std::string_view replacement,
                       const CutTest& cutsAt);

}  // namespace quorvant::patternwindows
