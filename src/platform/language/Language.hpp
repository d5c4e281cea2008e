// What a text is written in and how it falls apart: cld2's language guesses (its module loads on
// first use), language names and sentences by ICU, and where the installed Apertium pairs keep
// each language's analyser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::language {

// One guess: a language code ("de", "zh-Hans") and the share of the text in it, 0…1.
struct Hypothesis {
    std::string code;
    double probability = 0;
};

// cld2's top three languages of the text, most likely first; "zh" is written "zh-Hans". For a
// text too short for cld2 to be sure of, its best guess when the text is plainly a sentence in
// that language (ShortText.hpp). Empty when cld2 cannot tell. Invalid UTF-8 is repaired first.
std::vector<Hypothesis> hypotheses(std::string_view text);
// The most likely language's code; none when cld2 cannot tell.
std::optional<std::string> dominant(std::string_view text);

// The language's name in the user's language; the code itself when ICU has no name for it.
std::string displayName(const std::string& code);

// The text's sentences by the Unicode rules, each trimmed of white space and line breaks, empty
// ones dropped.
std::vector<std::string> sentences(std::string_view text);

// An installed Apertium analyser: the morphological transducer and the tagger's model.
struct Analyser {
    Path morphology;
    Path tagger;
};
// The analyser for a two-letter language code (en, es, fr, pt, it, ru, uk) from an installed
// pair under `root`; none for other languages or when no pair holding it is installed.
std::optional<Analyser> analyser(const std::string& code, const Path& root = "/usr/share/apertium");

// The two-letter code of an ISO 639-1 or 639-3 language code ("spa" -> "es"); the code itself,
// lower-cased, when it has no two-letter form.
std::string shortCode(std::string_view code);

}  // namespace quorvant::language
