// Small UTF-8 helpers that need no library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant::utf8 {

// Strict validation: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view s);

// The same check for text that arrives in pieces; a sequence may be split between two pieces.
class Validator {
  public:
    // False once anything so far is invalid.
    bool feed(std::string_view piece);
    // False when anything was invalid or the text ended inside a sequence.
    bool finish();

  private:
    unsigned char pending_[4] = {};
    std::size_t pendingSize_ = 0;
    bool valid_ = true;
};

// `s` with every invalid byte sequence replaced by U+FFFD, as the platform decodes arguments.
std::string repair(std::string_view s);

// Number of code points (each lead byte counts once).
std::size_t codePointCount(std::string_view s);

// The first `count` code points of `s`.
std::string_view prefix(std::string_view s, std::size_t count);

// `s` padded on the right with spaces to `width` code points, or cut to its first `width`.
std::string padOrCut(std::string_view s, std::size_t width);

// Appends the UTF-8 form of `c`; a lone surrogate or a value past U+10FFFF, which have none,
// becomes U+FFFD.
void append(std::string& out, char32_t c);

}  // namespace quorvant::utf8
