// The English words written small in the system's word list (/usr/share/dict/words, package
// wamerican): what tells a capitalised common word ("Apple", "Brown", "March") from a name only a
// capital marks ("Thandiwe"). Names the list holds only capitalised ("Bartholomew") are no common
// words.
#pragma once

#include <string_view>

#include "base/Path.hpp"

namespace quorvant::commonwords {

// Whether the list holds the word written small ("Apple" and "apple" give "apple"). Only ASCII
// letters are made small; the list is read once and kept for the process, and a missing list
// holds no word.
bool common(std::string_view word, const Path& list = "/usr/share/dict/words");

}  // namespace quorvant::commonwords
