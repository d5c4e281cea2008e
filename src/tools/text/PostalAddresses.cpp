// Postal addresses by patterns of our own, one per way of writing a street: the number before
// the street (English, French) or after it (German, Spanish). A street word alone is not
// enough, nor a number alone; the street's name is a short run of capitalised words.
#include "tools/text/PostalAddresses.hpp"

#include <string>

#include "platform/regex/Regex.hpp"
#include "tools/text/DataDetectors.hpp"

namespace quorvant::detectors {

namespace {

// A capitalised word: a name, or part of one ("Champs-Élysées", "O’Connell"). The pieces are
// functions so that the program builds none of them before a search asks for addresses.
std::string word() {
    return R"(\p{Lu}[\p{L}'’\-]*)";
}

// What may follow the street and its number: a town with a UK postcode or a US state and ZIP
// code, or a five-digit postcode before the town (Germany, France, Spain). A town alone is
// left out: after a comma it is as likely the start of the next clause.
std::string tail() {
    const std::string separator = R"((?:[ \t]*,[ \t]*(?:\r?\n[ \t]*)?|[ \t]*\r?\n[ \t]*))";
    const std::string town = word() + R"((?:[ \t]+)" + word() + "){0,2}";
    const std::string ukPostcode = R"([A-Z]{1,2}\d[A-Z\d]?[ \t]*\d[A-Z]{2})";
    const std::string usState = R"([A-Z]{2}[ \t]+\d{5}(?:-\d{4})?)";
    const std::string english = separator + "(?:" + town + R"((?:[ \t]*,[ \t]*|[ \t]+))?(?:)" +
                                ukPostcode + "|" + usState + R"()\b)";
    const std::string continental = "(?:" + separator + R"(|[ \t]+)\d{5}[ \t]+)" + word();
    return "(?:" + english + "|" + continental + ")?";
}

// A house number standing on its own: not part of a price, a decimal or a longer number.
std::string numberBefore() {
    return R"((?<![\p{L}\p{N}\p{Sc}.,/\-]))";
}

// "12 Baker Street", "1600 Pennsylvania Avenue NW", "350 5th Ave". The street word must not
// go on into a capitalised word: "3 Days Street Party" is a title.
std::string englishStreet() {
    const std::string nameWord = "(?:" + word() + R"(|\d{1,3}(?:st|nd|rd|th)))";
    return numberBefore() + R"(\d{1,5}(?:-\d{1,5})?[A-Za-z]?\b[ \t]+(?:)" + nameWord +
           R"([ \t]+){1,4})" +
           R"((?i:(?:Street|Avenue|Road|Lane|Drive|Boulevard|Way|Place|Court|Square|Terrace)\b|)"
           R"((?:St|Ave|Rd|Ln|Dr|Blvd|Pl|Ct|Sq)\b\.?))" +
           R"((?![ \t]+\p{Lu}\p{Ll})(?:[ \t]+(?:NE|NW|SE|SW|N|S|E|W)\b)?)";
}

// "12 rue de la Paix", "5 bis, avenue Victor Hugo".
std::string frenchStreet() {
    const std::string particles = R"((?:(?i:de|du|des|la|le|les|à|au|aux|sur|en)[ \t]+|)"
                                  R"((?i:d|l)['’][ \t]*)*)";
    const std::string name = particles + word() + R"((?:[ \t]+)" + particles + word() + "){0,3}";
    return numberBefore() + R"(\d{1,4}(?:[ \t]*(?i:bis|ter|quater)\b)?[ \t]*,?[ \t]+)" +
           R"((?i:rue|avenue|av\.|boulevard|bd\.?|place|pl\.|chemin|allée|impasse|quai)[ \t]+)" +
           name;
}

// A number after the street; a decimal ("Ring 2,5") is not one.
std::string numberAfter() {
    return R"(\d{1,4}[A-Za-z]?\b(?![.,]\d))";
}

// "Hauptstraße 5", "Bahnhofstr. 12", "Konrad-Adenauer-Allee 1", "Berliner Straße 7".
std::string germanStreet() {
    return R"((?<![\p{L}\p{N}\-])(?:(?:)" + word() +
           R"(-)*\p{Lu}\p{Ll}*(?:straße|strasse|str\.|weg|platz|allee|gasse|ring|damm)|)" + word() +
           R"((?:[ \t]+|-)(?:Straße|Strasse|Str\.|Weg|Platz|Allee|Gasse|Ring|Damm)))" +
           R"([ \t]*)" + numberAfter();
}

// "Calle Mayor 5", "C/ Alcalá, 20", "Paseo de la Castellana, 100".
std::string spanishStreet() {
    const std::string particles = R"((?:(?i:de|del|la|las|los|el|y)[ \t]+)*)";
    const std::string name = particles + word() + R"((?:[ \t]+)" + particles + word() + "){0,3}";
    return R"((?<![\p{L}\p{N}])(?:(?i:calle|avenida|paseo|plaza|carretera)[ \t]+|)"
           R"((?i:c/|avda\.|ctra\.)[ \t]*))" +
           name + R"([ \t]*,?[ \t]*(?:(?i:n\.?[º°o]\.?)[ \t]*)?)" + numberAfter();
}

}  // namespace

std::vector<Detection> postalAddresses(std::string_view text) {
    // The patterns are built in, so a search that runs out of time never asks the user for a
    // simpler one.
    static const regex::Options options{.timeOutMessage = regex::builtInTimeOutMessage};
    static const regex::Regex patterns[] = {
        regex::Regex(englishStreet() + tail(), options),
        regex::Regex(frenchStreet() + tail(), options),
        regex::Regex(germanStreet() + tail(), options),
        regex::Regex(spanishStreet() + tail(), options),
    };
    std::vector<Detection> found;
    for (const auto& pattern : patterns) {
        pattern.forEachMatch(
            text,
            [&](const regex::Match& m) {
                const auto& g = m.groups.front();
                if (g.end > g.begin)
                    found.push_back({DetectorType::address, g.begin, g.end,
                                     std::string(text.substr(g.begin, g.end - g.begin))});
                return true;
            },
            regex::GroupText::offsetsOnly);
    }
    return disjoint(std::move(found));
}

}  // namespace quorvant::detectors
