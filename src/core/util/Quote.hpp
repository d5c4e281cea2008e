// Input shown inside a message: short, on one line, and never able to drive a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant::quote {

// How many characters of input a message shows at most.
constexpr std::size_t kInputLimit = 80;

// `text` between “ and ”: at most kInputLimit characters, then "…", escaped as by `oneLine`.
std::string input(std::string_view text);

// `text` with line breaks, other control characters and bytes that are not UTF-8 written as
// escapes ("\n", "\r", "\x1B", "\xFF", "\u{85}"), so that it stays one line of plain text that
// can't drive a terminal. A tab stays: it breaks no line.
// `limit` cuts it after that many characters with "…".
std::string oneLine(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace quorvant::quote
