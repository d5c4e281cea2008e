// The language tool's reports, made from what the analysers found: the formats are a contract
// (the output-shape detector reads them), so they are built here apart from the analysers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"

namespace quorvant::languagereport {

// A word of the text with its class name (Noun, Verb …) and lemma, when the analyser gave them.
struct Word {
    std::string text;
    std::optional<std::string> lexicalClass;
    std::optional<std::string> lemma;
};

// The class name of an Apertium analysis, from its first tag; "OtherWord" for a tag without a
// class of its own. None for punctuation.
std::optional<std::string> className(const apertium::Unit& unit);
// The tagger's units as words, punctuation and symbols left out.
std::vector<Word> words(const std::vector<apertium::Unit>& units);
// The words of a text no analyser reads: no class, no lemma.
std::vector<Word> plainWords(std::string_view text);

// "%5.1f%%  Name (code)" per guess, most likely first.
std::string detect(std::vector<language::Hypothesis> guesses,
                   const std::function<std::string(const std::string&)>& name);
// "word\tClass" per word, "?" without a class.
std::string pos(const std::vector<Word>& words);
// The lemmas (the word itself without one) joined by spaces.
std::string lemma(const std::vector<Word>& words);
// The twenty heaviest lemmas of nouns (2), adjectives and verbs (1), of three characters or more
// and not in `stopWords`, joined by ", "; ties in text order of the lemma.
std::string keywords(const std::vector<Word>& words,
                     const std::unordered_set<std::string_view>& stopWords);
// The sentences, one a line.
std::string sentences(const std::vector<std::string>& sentences);

}  // namespace quorvant::languagereport
