// What other families use of the text tools' work, without their tool declarations: the pattern
// matches and phone numbers of Extractor, and the line comparison of TextDiff.
#pragma once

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

}  // namespace quorvant::sharedtext
