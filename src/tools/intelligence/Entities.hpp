// Names of people, places and organisations read from the proper-noun tags of Apertium's
// analysers (first names, surnames, places, other names) with a few words that mark a company
// or an institution ("Inc.", "University", "Banco").
#pragma once

#include <string>
#include <vector>

#include "platform/language/ApertiumStream.hpp"

namespace quorvant::entities {

struct Found {
    std::vector<std::string> people, places, organizations;
};

// The names among the tagger's units, each once, in order of first appearance. First names and
// surnames side by side make one person; capitalised words joined to an organisation word make
// one organisation.
Found find(const std::vector<apertium::Unit>& units);

// The report: the groups present ("Links and phones" from `links`), sorted by name, each its
// name and then its entries indented by two spaces, groups apart by an empty line; "No entities
// found." without any.
std::string report(const Found& found, const std::vector<std::string>& links);

}  // namespace quorvant::entities
