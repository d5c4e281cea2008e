// Names of people, places and organisations in a text, read from the proper-noun tags of the
// installed Apertium analysers (first names, surnames, places, other names) with a few words
// that mark a company or an institution ("Inc.", "University", "Banco"). Shared by the language
// insights and the redactor.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"

namespace quorvant::names {

// Runs one of Apertium's programs (an absolute path) with `arguments`, `input` on its standard
// input, and returns its standard output. Nothing when the program can't be started; throws
// ToolError when it fails or runs too long. The caller chooses how programs are started.
using RunProgram = std::function<std::optional<std::string>(
    const std::string& program, const std::vector<std::string>& arguments, std::string input)>;

// A stretch of the text: read by the analyser, or an over-long run of letters it is not given.
struct Segment {
    std::string text;
    bool analysed;
};

// The text cut into stretches the analyser reads and over-long runs it does not.
std::vector<Segment> segments(const std::string& text);

// The tagger's units of each analysed segment, all through one analyser and one tagger run.
// None when the pair's programs are missing. Throws ToolError.failed when the analyser stops.
std::optional<std::vector<std::vector<apertium::Unit>>> taggedSegments(
    const std::vector<Segment>& parts, const language::Analyser& analyser, const RunProgram& run);

enum class Kind { person, place, organization };

// One name: units [first, end) of the tagger's output.
struct Name {
    Kind kind;
    std::size_t first;
    std::size_t end;
    std::string text;  // the units' surfaces joined by spaces
};

// The languages (two-letter codes) whose names are found: those with an analyser whose
// dictionary tags proper nouns.
bool readsNamesOf(const std::string& code);

// The names among the tagger's units of a text in `language`, in order of the text. A run of
// capitalised words that holds a first name or surname the analyser knows makes one person, with
// the unknown words, initials, hyphens and particles ("van", "de", "bin") inside it ("Luiz Inácio
// Lula da Silva"); a common word starting a sentence, a place before the name and the next line
// stay out of it. Two or more capitalised words side by side that the analyser doesn't know make
// a person too ("Wei Zhang", "Иван Петров"), wherever they stand. Places are those the analyser
// tags, the towns and cities GeoNames names (PlaceNames.hpp), and one unknown capitalised word
// after a word that stands before places ("from Rotterdam", "из Москвы"). Capitalised words joined
// to an organisation word make one organisation.
std::vector<Name> find(const std::vector<apertium::Unit>& units, const std::string& language);

struct Found {
    std::vector<std::string> people, places, organizations;
};

// Each name once, in order of first appearance, grouped by kind.
Found group(const std::vector<Name>& names);

// A name's place in the text: UTF-8 byte offsets [begin, end).
struct Span {
    Kind kind;
    std::size_t begin;
    std::size_t end;
};

// The names of a text in a language names are found in (English when its language can't be told)
// where they stand in it. None when the text is in another language or the analyser isn't
// installed.
std::optional<std::vector<Span>> inText(const std::string& text, const RunProgram& run);

}  // namespace quorvant::names
