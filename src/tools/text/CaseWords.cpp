/*
 * Forwards to CaseConverter's splitter, so both entry points return the same words.
 */
#include "tools/text/CaseWords.hpp"

#include "tools/text/CaseConverter.hpp"

namespace quorvant::casewords {

std::vector<std::string> words(std::string_view text) {
    return CaseConverter::words(text);
}

}  // namespace quorvant::casewords
