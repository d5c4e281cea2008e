// What other families use of the text tools' work, without their tool declarations: the pattern
// matches and phone numbers of Extractor, the line comparison of TextDiff, and the counts of the
// "count" tool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::sharedtext {

// Extractor.regex: every whole match of a built-in pattern, in order of position.
std::vector<std::string> regexMatches(std::string_view pattern, std::string_view text);
// Extractor.detect with phone numbers only: each as written, in order of position.
std::vector<std::string> phoneNumbers(std::string_view text);
// TextDiff.run in mode "lines" with `original` as the text and `revised` as "other".
std::string lineDiff(const std::string& original, const std::string& revised);

struct TextFigures {
    std::int64_t words = 0;
    std::int64_t characters = 0;  // user-perceived characters
};

// Counted exactly as the "count" tool counts them.
TextFigures textFigures(std::string_view text);

}  // namespace quorvant::sharedtext
