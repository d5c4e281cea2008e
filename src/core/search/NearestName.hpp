// The name a user most likely meant when a typed name matches none: for parameter names and
// command-line verbs, where a slip of one or two keys is the usual cause.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`, byte by byte, in
// ASCII letters of either case alike.
std::size_t editDistance(std::string_view a, std::string_view b);

// Among `names`: those within two edits of `typed` (one for short names), and those the catalogue
// search's fuzzy matcher finds for it; the fewest edits first, then the best match, then the
// given order. Nothing when none is near.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names);

}  // namespace quorvant
