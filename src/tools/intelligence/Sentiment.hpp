// Sentiment of English text by rules and a word list, after the VADER method (Hutto and Gilbert,
// 2014): each word's valence from the list, raised or lowered by the words before it, turned by
// negations, "but", capitals and punctuation, and the sum squeezed into −1…+1.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvant::sentiment {

using Lexicon = std::unordered_map<std::string, double>;

// The installed word list (share/quorvant/language/vader_lexicon.txt), read once on first use.
// Throws ToolError::unavailable when it is not installed.
const Lexicon& installedLexicon();

// The compound score of one stretch of text: −1 (most negative) … +1 (most positive).
double compound(std::string_view text, const Lexicon& lexicon);

// The sentiment report of a text whose paragraphs are its lines: the label of the average score
// and, for two or more paragraphs, each one's score and opening.
std::string report(std::string_view text, const Lexicon& lexicon);

}  // namespace quorvant::sentiment
