// Numbers spelled out in words in a given language, through ICU's rule-based formatter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvant::spellout {

// The words for x in the language of `locale` ("en", "fr" …); empty when no formatter exists.
std::string words(double x, const std::string& locale);
std::string words(std::int64_t x, const std::string& locale);
// The exact words for a whole x, however large (every double from 2^53 up is whole); none when
// the language's rules do not reach that far.
std::optional<std::string> wholeWords(double x, const std::string& locale);

}  // namespace quorvant::spellout
