// Scalars, character properties, trimming, full case mapping, normalisation and character names,
// over UTF-8 text. Ill-formed UTF-8 reads as U+FFFD, one byte at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvant::unicode {

bool isAscii(std::string_view s);

// Reads the scalar at `pos` and moves `pos` past it.
char32_t decode(std::string_view s, std::size_t& pos);
// The first scalar of `s`, or 0 for empty text.
char32_t firstScalar(std::string_view s);
// The scalar that ends just before byte `end` (U+FFFD when malformed); 0 at the start.
char32_t scalarBefore(std::string_view s, std::size_t end);
void appendUtf8(std::string& out, char32_t c);
std::size_t scalarCount(std::string_view s);

// Properties of one scalar.
bool isAlphabetic(char32_t c);
bool hasNumericType(char32_t c);  // Numeric_Type other than None
bool isUppercase(char32_t c);
bool isLowercase(char32_t c);
bool isWhiteSpace(char32_t c);    // White_Space: line breaks included
bool isControl(char32_t c);       // Cc
bool isFormat(char32_t c);        // Cf
bool isPrivateUse(char32_t c);    // Co
bool isLetter(char32_t c);        // general category L
bool isAlphanumeric(char32_t c);  // general categories L, M and N: letters, marks and numbers
bool isDecimalDigit(char32_t c);  // Nd, decimal digits of every script
// The value 0…9 of a decimal digit of any script; −1 for every other scalar.
int digitValue(char32_t c);
// Byte length of the decimal digit (any script) that starts `s`, or 0.
std::size_t decimalDigitLength(std::string_view s);

// `s` without white space and line breaks of any kind (the White_Space property: space
// separators, tab to carriage return, NEL, line and paragraph separators) at either end.
std::string_view trim(std::string_view s);

// Full, locale-independent case mappings of whole strings (ß upper-cases to SS).
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);
// The first character mapped to title case, the rest lower-cased.
std::string capitalize(std::string_view s);
// The first user-perceived character upper-cased, the rest unchanged.
std::string upperFirst(std::string_view s);
// The first scalar of every space-separated word upper-cased, the rest lower-cased.
std::string capitalizeWords(std::string_view s);

// Canonical composition: canonically equivalent texts give the same bytes.
std::string nfc(std::string_view s);
// Canonical decomposition: a key under which canonically equivalent texts are equal.
std::string nfd(std::string_view s);
// Compatibility decomposition, then composition (NFKC): styled and width variants, ligatures,
// super- and subscripts and the like become the ordinary characters they stand for.
std::string nfkc(std::string_view s);
// A key under which texts equal apart from letter case (and canonically equivalent) are equal:
// decomposed, fully case-folded, decomposed again.
std::string caseFoldedKey(std::string_view s);

// The scalar's name, else its name alias, else empty text.
std::string characterName(char32_t c);

// A whole number with the grouping of the user's locale (or of `locale` when given); the
// plain digits when formatting fails.
std::string formatGrouped(std::int64_t value, const char* locale = nullptr);

}  // namespace quorvant::unicode
