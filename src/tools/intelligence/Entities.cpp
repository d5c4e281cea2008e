#include "tools/intelligence/Entities.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace quorvant::entities {

namespace {

constexpr std::array kOrganizationWords = {
    "inc",        "corp",      "corporation", "ltd",        "llc",       "gmbh",        "ag",
    "sa",         "s.a",       "sl",          "s.l",        "plc",       "co",          "company",
    "university", "bank",      "group",       "foundation", "institute", "universidad", "banco",
    "compañía",   "fundación", "instituto",   "grupo"};
// Words that may join an organisation word to the name after it: "University of Oxford".
constexpr std::array kJoining = {"of", "de", "del"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The Spanish capitals the lists above hold.
    for (auto [from, to] : std::array<std::pair<std::string_view, std::string_view>, 3>{
             {{"Ñ", "ñ"}, {"Í", "í"}, {"Ó", "ó"}}})
        for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, 2, to);
    return out;
}

bool organizationWord(std::string_view surface) {
    std::string w = lower(surface);
    if (!w.empty() && w.back() == '.') w.pop_back();
    return std::any_of(kOrganizationWords.begin(), kOrganizationWords.end(),
                       [&](const char* o) { return w == o; });
}

// Starts with a capital letter: ASCII, or a two-byte Latin capital (À…Þ).
bool capitalised(std::string_view s) {
    if (s.empty()) return false;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c >= 'A' && c <= 'Z') return true;
    return c == 0xC3 && s.size() > 1 && static_cast<unsigned char>(s[1]) >= 0x80 &&
           static_cast<unsigned char>(s[1]) <= 0x9E;
}

bool tagged(const apertium::Unit& u, std::string_view tag) {
    if (u.parts.empty()) return false;
    const auto& tags = u.parts.front().tags;
    return std::find(tags.begin(), tags.end(), "np") != tags.end() &&
           std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool personal(const apertium::Unit& u) {
    return tagged(u, "ant") || tagged(u, "cog");
}

// A capitalised word that may be part of a name: unknown to the analyser, a proper noun or a
// noun ("Acme"), not a person's name; "The" or "In" starting a sentence is none.
bool nameLike(const apertium::Unit& u) {
    if (!capitalised(u.surface) || personal(u)) return false;
    if (!u.known()) return true;
    const auto& tags = u.parts.front().tags;
    return !tags.empty() && (tags[0] == "np" || tags[0] == "n");
}

void add(std::vector<std::string>& group, std::string name) {
    if (std::find(group.begin(), group.end(), name) == group.end())
        group.push_back(std::move(name));
}

}  // namespace

Found find(const std::vector<apertium::Unit>& units) {
    Found found;
    std::vector<bool> used(units.size(), false);
    // Organisations first: a run of capitalised words around an organisation word.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!capitalised(units[i].surface) || !organizationWord(units[i].surface)) continue;
        std::size_t from = i, to = i + 1;
        while (from > 0 && !used[from - 1] && nameLike(units[from - 1])) --from;
        std::size_t after = to;
        const bool joined =
            after + 1 < units.size() &&
            std::any_of(kJoining.begin(), kJoining.end(),
                        [&](const char* j) { return lower(units[after].surface) == j; }) &&
            nameLike(units[after + 1]);
        if (joined) ++after;
        while (after < units.size() && nameLike(units[after])) ++after;
        if (after > to + (joined ? 1 : 0)) to = after;
        if (from == i && to == i + 1) continue;
        std::string name;
        for (std::size_t k = from; k < to; ++k) {
            if (!name.empty()) name += ' ';
            name += units[k].surface;
            used[k] = true;
        }
        add(found.organizations, name);
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (used[i]) continue;
        const apertium::Unit& u = units[i];
        if (personal(u)) {
            std::string name = u.surface;
            while (i + 1 < units.size() && !used[i + 1] && personal(units[i + 1]))
                name += ' ' + units[++i].surface;
            add(found.people, name);
        } else if (tagged(u, "loc")) {
            add(found.places, u.surface);
        } else if (tagged(u, "al") || tagged(u, "org")) {
            add(found.organizations, u.surface);
        }
    }
    return found;
}

std::string report(const Found& found, const std::vector<std::string>& links) {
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
