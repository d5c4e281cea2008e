// The command line's words for a failure, in a file of its own: a window that only says what
// went wrong needs none of the catalogue that the rest of the headless front end reaches.
#include <new>
#include <stdexcept>

#include "core/headless/Headless.hpp"
#include "core/util/Quote.hpp"

namespace quorvant::headless {

std::string failureMessage(const std::exception& error) {
    // A message is one line of at most this many characters, whatever input it quotes.
    constexpr std::size_t kLimit = 1000;
    if (dynamic_cast<const std::bad_alloc*>(&error) ||
        dynamic_cast<const std::length_error*>(&error))
        return "Not enough memory for this input.";
    return quote::oneLine(error.what(), kLimit);
}

std::string failureText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) ||
        dynamic_cast<const std::length_error*>(&error))
        return "Not enough memory for this input.";
    return error.what();
}

}  // namespace quorvant::headless
