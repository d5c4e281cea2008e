// Whether a text too short for cld2 to be sure of is still plainly in the language of its best
// guess: a sentence of a few words with the small words of that language in it ("Je mange une
// pomme verte."), not a list of names, brands or letters.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::language {

// True when the text has at least three words, two different ones of two letters or more,
// and holds at least as many of the common small words (articles, pronouns, prepositions,
// conjunctions) of `code` as of any other language that has such a list here, and at least one
// for every eight words. Languages without a list are never taken.
bool plainlyIn(std::string_view text, const std::string& code);

}  // namespace quorvant::language
