// A finder of postal addresses as people write them in English, German, French and Spanish:
// a street with its house number, and the postcode and town after it when they follow.
#pragma once

#include <string_view>
#include <vector>

#include "tools/text/Extractor.hpp"

namespace quorvant::detectors {

// Street addresses, each with its postcode and town on the same or the next line; sorted by
// position, never overlapping. Only a street word with a house number counts, so dates,
// prices and titles with "Street" in them are left alone.
std::vector<Detection> postalAddresses(std::string_view text);

}  // namespace quorvant::detectors
