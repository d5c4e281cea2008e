// The few ICU services the security tools and the automation stores need: user-perceived
// characters, character classes, lower-casing, canonical composition and locale date texts.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::intl {

// The extended grapheme clusters of a UTF-8 text, as views into it.
std::vector<std::string_view> graphemes(std::string_view text);

// The first n user-perceived characters of a text; looks no further into it than it needs.
std::string_view firstCharacters(std::string_view text, std::size_t n);

// The Unicode scalars of a UTF-8 text; an invalid sequence gives U+FFFD.
std::u32string scalars(std::string_view text);

// Classes of a user-perceived character, judged by its first scalar.
struct CharacterClass {
    bool lowercase = false;
    bool uppercase = false;
    bool letter = false;
    bool numeric = false;
    bool alphabetic = false;  // the Alphabetic property, wider than the letter categories
    bool whiteSpace = false;  // the White_Space property (line breaks included)
    bool ascii = false;       // every scalar is ASCII
};
CharacterClass classify(std::string_view character);

// Full lower-case mapping without a locale's special rules.
std::string lowercase(std::string_view text);

// Canonical composition (NFC); invalid UTF-8 is replaced first.
std::string nfc(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

enum class DateStyle { none, shortStyle, medium };

// A moment as the user's locale and time zone write it.
std::string formatDate(std::chrono::system_clock::time_point moment, DateStyle date,
                       DateStyle time);

// "5 min. ago", "in 2 hr." …: a moment relative to now, short units, the user's locale.
std::string relativeShort(std::chrono::system_clock::time_point moment,
                          std::chrono::system_clock::time_point now);

}  // namespace quorvant::intl
