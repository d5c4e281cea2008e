// Placeholder text: uniformly drawn words, sentences of 6 to 14 words, paragraphs of 3 to 6
// sentences. Nothing is reproducible; every run draws anew.
#include "tools/text/LoremIpsum.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/guide/ParamTune.hpp"
#include "platform/random/Random.hpp"

namespace quorvant {

namespace {

// Declares a text tool and generates its output by layering small helpers: a word is drawn from a
// fixed vocabulary, words are joined into a sentence, and sentences into a run that serves as one
// paragraph. The run method checks the mode, reads the parameters, and calls the helper for that
// mode. The classic opening is laid over text already drawn, so the amount requested stays the
// same. The only shared state is the vocabulary, built once and then only read.
constexpr const char* classicSentence = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.";
constexpr const char* classicWords = "Lorem ipsum dolor sit amet, consectetur adipiscing elit";

std::vector<ParamTuning> loremTuning() {
    using namespace tune;
    // The slider stops at 50, while the declaration below gives the parameter itself 500.
    return {
        {{"count"}, [](ParamTune& r) { r.slider(1, 50); }},
    };
}

// The mode ids and parameter keys here are the strings run() looks up, so both places must change
// together. A mode added only here would produce paragraphs, since run() treats that as its last
// case.
ToolDeclaration loremDeclaration() {
    return {.id = LoremIpsum::kId,
            .title = "Lorem ipsum",
            .symbol = "text.justify",
            .layouts = {{.kind = ResultLayout::Kind::plain}},
            .category = ToolCategory::text,
            .summary = "Placeholder paragraphs, sentences or words.",
            .keywords = {"placeholder", "dummy text", "filler"},
            .modes = {{"paragraphs", "Paragraphs"}, {"sentences", "Sentences"}, {"words", "Words"}},
            .parameters = {ToolParameter::number("count", "Count", 3, 1, 500, 1),
                           ToolParameter::toggle("classic", "Start with \u201cLorem ipsum\u201d",
                                                 true)},
            .tuning = loremTuning(),
            .keepsHistory = true,
            .generatesAgain = true};
}

std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

const std::vector<std::string>& words() {
    // Split on the first call only; randomWord() hands out references into this list, so it must
    // stay unmodified. The trailing spaces in the literals keep neighbouring words apart once the
    // pieces are concatenated.
    static const std::vector<std::string> list = split(
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt "
        "ut "
        "labore et dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco "
        "laboris "
        "nisi aliquip ex ea commodo consequat duis aute irure in reprehenderit voluptate velit "
        "esse "
        "cillum fugiat nulla pariatur excepteur sint occaecat cupidatat non proident sunt culpa "
        "qui "
        "officia deserunt mollit anim id est laborum curabitur pretium tincidunt lacus nunc "
        "pulvinar "
        "sapien ligula vitae mauris praesent faucibus vestibulum ante primis orci luctus ultrices "
        "posuere cubilia integer");
    return list;
}

// Both ends are included: between(6, 14) draws below(9), 0 to 8, and adds 6. low must not exceed
// high, or the unsigned subtraction wraps.
std::size_t between(std::size_t low, std::size_t high) {
    return low + static_cast<std::size_t>(random::below(high - low + 1));
}

const std::string& randomWord() {
    return words()[random::below(words().size())];
}

std::string joinRandomWords(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out.push_back(' ');
        out += randomWord();
    }
    return out;
}

std::string sentence() {
    std::string s = joinRandomWords(between(6, 14));
    s[0] = static_cast<char>(s[0] - 'a' + 'A');  // every word is lower-case ASCII
    s.push_back('.');
    return s;
}

std::string sentences(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out.push_back(' ');
        out += sentence();
    }
    return out;
}

}  // namespace

LoremIpsum::LoremIpsum() : TextTool(loremDeclaration(), false) {}

std::string LoremIpsum::run(const std::string&, const std::string& mode,
                            const Params& params) const {
    if (!hasMode(mode)) throw ToolError::unknownMode(mode);
    const auto count = static_cast<std::size_t>(clampedInteger(params, "count"));
    const bool classic = params.flag("classic");
    try {
        if (mode == "words") {
            std::string generated = joinRandomWords(count);
            if (!classic) return generated;
            std::vector<std::string> opening = split(classicWords);
            for (auto& w : opening) std::erase(w, ',');
            // Holds exactly count entries, as no vocabulary word is empty or contains white space,
            // so drawn[i] stays in range.
            std::vector<std::string> drawn = split(generated);
            std::string out;
            for (std::size_t i = 0; i < count; ++i) {
                if (i) out.push_back(' ');
                // With count 3 the result is "Lorem ipsum dolor"; with 10, the eight opening words
                // are followed by drawn[8] and drawn[9].
                out += i < opening.size() ? opening[i] : drawn[i];
            }
            return out;
        }
        std::string out;
        if (mode == "sentences") {
            out = sentences(count);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (i) out += "\n\n";
                out += sentences(between(3, 6));
            }
        }
        // No vocabulary word contains a full stop, so the first one found ends the first sentence,
        // and exactly that sentence is swapped out.
        if (classic) out.replace(0, out.find('.') + 1, classicSentence);
        return out;
    } catch (const random::Unavailable& e) {
        throw ToolError::failed(e.what());
    }
}

}  // namespace quorvant
