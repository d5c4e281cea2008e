// Character rules the data tools need from ICU: user-perceived character boundaries around
// single characters, character classes, case mapping, canonical equivalence and the
// file-browser order of names.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quorvant::textrules {

// Decodes the UTF-8 scalar starting at byte `i` and moves `i` past it. Malformed bytes read as
// U+FFFD one byte at a time.
char32_t decodeAt(std::string_view s, std::size_t& i);
// The scalar that ends just before byte `end` (U+FFFD when malformed); 0 at the start.
char32_t scalarBefore(std::string_view s, std::size_t end);
void appendUtf8(std::string& out, char32_t c);

// Whether the scalar joins the character before it (grapheme Extend, SpacingMark or ZWJ).
bool extendsCharacter(char32_t c);
// Whether the scalar joins the character after it (grapheme Prepend).
bool isPrepend(char32_t c);

// True when the single-byte (ASCII, non-control) character at byte `i` stands alone as a
// user-perceived character: nothing before it pulls it in and nothing after it extends it.
bool standsAlone(std::string_view s, std::size_t i);

// Letters, marks and digits of every script (general categories L, M and N).
bool isAlphanumeric(char32_t c);
// Decimal digits of every script (general category Nd).
bool isDecimalDigit(char32_t c);

// White space and line breaks of every kind (Unicode separators, tab to carriage return, NEL).
bool isWhitespaceOrNewline(char32_t c);
// `s` without white space and line breaks at either end.
std::string_view trim(std::string_view s);

// Full lower-casing, independent of the user's language.
std::string lowercased(std::string_view s);
// A key under which canonically equivalent texts are equal.
std::string canonicalKey(std::string_view s);
// The composed form (NFC): canonically equivalent texts become the same bytes, and a search in
// it does not stop inside an accented letter.
std::string composed(std::string_view s);
// A key under which texts equal apart from letter case (and canonically equivalent) are equal.
std::string caseFoldedKey(std::string_view s);
// The first `count` user-perceived characters of `s`.
std::string prefixCharacters(std::string_view s, std::size_t count);

// The order a file browser gives names in the user's locale: case and width count last, digit
// runs compare by value, and distinct texts never compare equal. Built once per sort.
class StandardOrder {
  public:
    StandardOrder();
    ~StandardOrder();
    StandardOrder(const StandardOrder&) = delete;
    StandardOrder& operator=(const StandardOrder&) = delete;
    // Negative, zero or positive.
    int compare(std::string_view a, std::string_view b) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::textrules
