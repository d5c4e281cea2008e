// The report of the names of people, places and organisations the language layer finds.
#pragma once

#include <string>
#include <vector>

#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Names.hpp"

namespace quorvant::entities {

using Found = names::Found;

// The names among the tagger's units of a text in `language`, each once, in order of first
// appearance (names::find).
Found find(const std::vector<apertium::Unit>& units, const std::string& language = "en");

// The report: the groups present ("Links and phones" from `links`), sorted by name, each its
// name and then its entries indented by two spaces, groups apart by an empty line; "No entities
// found." without any.
std::string report(const Found& found, const std::vector<std::string>& links);

}  // namespace quorvant::entities
