// Phone numbers written in free text, found by libphonenumber for the user's region.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::phone {

struct Found {
    std::size_t begin = 0;  // UTF-8 byte offsets into the searched text
    std::size_t end = 0;
};

// The two-letter region of the user's locale (LC_ALL, then LC_CTYPE, then LANG, as the C
// library reads them); "US" for the C and POSIX locales and when no region is named.
std::string defaultRegion();

// Every phone number in the text, in order of position, as written (prefixes and punctuation
// included). Numbers without a country code are read as numbers of `region`. Never fails: a
// text that is not valid UTF-8 or a region the library does not know finds nothing.
std::vector<Found> findNumbers(std::string_view text, const std::string& region);

}  // namespace quorvant::phone
