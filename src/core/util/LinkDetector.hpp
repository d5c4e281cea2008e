// Finds the links people write in plain text: addresses with a scheme (https://…, ftp://…,
// mailto:…), "www." addresses, bare domains under common top-level domains, and e-mail
// addresses. Shared by every tool that picks links out of text, so they all agree on what a
// link is. Linear in the text's length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::links {

struct Span {
    std::size_t begin = 0;  // UTF-8 byte offsets into the searched text
    std::size_t end = 0;
};

// Every link, left to right, without overlap; trailing sentence punctuation and unbalanced
// closing brackets are not part of a link.
std::vector<Span> find(std::string_view text);

// The text of every link, as written (no scheme added), in order.
std::vector<std::string> texts(std::string_view text);

}  // namespace quorvant::links
