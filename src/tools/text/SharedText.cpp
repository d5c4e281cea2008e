/*
 * Thin calls into the text tools' own code, so the results here cannot drift from theirs; nothing
 * is kept between calls.
 */
#include "tools/text/SharedText.hpp"

#include "tools/text/Extractor.hpp"
#include "tools/text/TextCounter.hpp"
#include "tools/text/TextDiff.hpp"

namespace quorvant::sharedtext {

std::vector<std::string> regexMatches(std::string_view pattern, std::string_view text) {
    return Extractor::regex(pattern, text);
}

std::vector<std::string> phoneNumbers(std::string_view text) {
    return Extractor::detect(text, DetectorType::phoneNumber);
}

std::string lineDiff(const std::string& original, const std::string& revised) {
    Params params;
    // TextDiff reads the changed side from "other"; swapping the two texts would report additions
    // as removals.
    params.set("other", revised);
    return TextDiff().run(original, "lines", params);
}

TextFigures textFigures(std::string_view text) {
    const TextCounter::Stats stats = TextCounter::stats(text);
    return {stats.words, stats.characters};
}

}  // namespace quorvant::sharedtext
