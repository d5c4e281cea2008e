// Apertium's stream format: plain text escaped for its tools, and the lexical units a tagger
// writes back ("^dogs/dog<n><pl>$"), read without trusting them to be well formed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant::apertium {

// One part of an analysis: a lemma and its tags ("dog", {"n", "pl"}). Joined words ("isn't" as
// be + not) have a part each.
struct Part {
    std::string lemma;
    std::vector<std::string> tags;
};

// A word as the tagger saw it: its surface form and the parts of its chosen analysis; no parts
// when the analyser did not know the word.
struct Unit {
    std::string surface;
    std::vector<Part> parts;
    // Whether blanks stood between this word and the one before it ("Jean-Paul" is three units
    // with none), and whether those blanks held a line break.
    bool spaced = true;
    bool lineStart = false;
    bool known() const { return !parts.empty(); }
};

// The text as stream input: every character the tools treat specially behind a backslash, NUL
// bytes dropped, and a final line break so the last word is flushed.
std::string escape(std::string_view text);

// The lexical units of a tagger's output (with surface forms, `apertium-tagger -g -p`), in
// order. Anything outside units (blanks, formatting blocks) is skipped; a unit left open at the
// end is dropped.
std::vector<Unit> parseTagged(std::string_view stream);

}  // namespace quorvant::apertium
