// The names of towns and cities the GeoNames database gives in each language, as the Debian
// package libgeonames-common installs them: one message catalogue per language
// (<root>/<language>/LC_MESSAGES/geonames.mo), each place's number translated to its name there.
// GeoNames (geonames.org) is the source of the names; the name finder reads them to tell a place
// the analyser does not know ("Rotterdam") from a person.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "base/Path.hpp"

namespace quorvant::places {

struct Names {
    std::unordered_set<std::string> names;
    std::size_t longest = 0;  // the most words one name has
};

// The names of a catalogue's translations; empty when the file is missing or is no catalogue.
Names read(const Path& catalogue);

// The place names of a language (a two-letter code) and of English together, read once and kept
// for the process. Empty when the package isn't installed.
const Names& of(const std::string& language, const Path& root = "/usr/share/locale");

// Whether the words are one place's name.
bool known(const Names& places, std::string_view name);

}  // namespace quorvant::places
