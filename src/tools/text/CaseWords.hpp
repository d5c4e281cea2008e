// The case converter's word splitting, shared with other families (the speak tool names its
// files with it) without the tool's declaration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant::casewords {

// The words of a text as `CaseConverter::words` splits them.
std::vector<std::string> words(std::string_view text);

}  // namespace quorvant::casewords
