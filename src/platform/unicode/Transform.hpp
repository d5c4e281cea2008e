// Script transliteration and the folding used to compare or slug text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant::unicode {

// The text in Latin script (ICU's Any-Latin); nothing when the transform is unavailable.
std::optional<std::string> toLatin(std::string_view text);

// Lower-cased, diacritics removed, full-width and half-width forms mapped to ordinary ones.
std::string fold(std::string_view text);

}  // namespace quorvant::unicode
