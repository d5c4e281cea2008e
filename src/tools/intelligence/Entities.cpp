/*
 * Groups the names found in a tagged text and lays them out as a plain text report. The result of
 * find is what report takes, together with a separate list of links.
 */
#include "tools/intelligence/Entities.hpp"

#include <map>

namespace quorvant::entities {

Found find(const std::vector<apertium::Unit>& units, const std::string& language) {
    return names::group(names::find(units, language));
}

std::string report(const Found& found, const std::vector<std::string>& links) {
    // The map holds pointers, so no list is copied; found and links outlive it.
    std::map<std::string, const std::vector<std::string>*> groups;
    if (!found.people.empty()) groups["People"] = &found.people;
    if (!found.places.empty()) groups["Places"] = &found.places;
    if (!found.organizations.empty()) groups["Organizations"] = &found.organizations;
    if (!links.empty()) groups["Links and phones"] = &links;
    if (groups.empty()) return "No entities found.";
    std::string out;
    for (const auto& [name, entries] : groups) {
        if (!out.empty()) out += "\n\n";
        out += name;
        for (const std::string& e : *entries) out += "\n  " + e;
    }
    return out;
}

}  // namespace quorvant::entities
