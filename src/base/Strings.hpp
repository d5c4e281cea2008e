// Small string helpers every layer needs: joining pieces, and case folding of ASCII letters
// only, for names and keywords that are ASCII by definition (extensions, flags, mode words).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// The pieces with `separator` between each two.
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// `s` with A–Z lowered; every other byte, UTF-8 included, stays as it is.
std::string asciiLower(std::string_view s);

}  // namespace quorvant
