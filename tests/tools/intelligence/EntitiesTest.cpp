// Names of people, places and organisations through the language tool, with the installed
// Apertium analysers tagging real sentences in English, Spanish and Russian.
#include <gtest/gtest.h>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/Entities.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

std::string entitiesOf(const std::string& text) {
    return runText("language", "entities", ToolInput::makeText(text));
}

// Texts and the report the entities mode gives of each.
struct Report {
    const char* text;
    const char* report;
};
void expectReports(std::initializer_list<Report> cases) {
    for (const Report& c : cases) EXPECT_EQ(entitiesOf(c.text), c.report) << c.text;
}

}  // namespace

TEST(Entities, NamesPlacesAndOrganizationsFromRealSentences) {
    expectReports({
        {"Angela Merkel met Maria Garcia of Acme Inc. in Paris.",
         "Organizations\n  Acme Inc.\n\nPeople\n  Angela Merkel\n  Maria Garcia\n\nPlaces\n"
         "  Paris"},
        {"John Smith flew from Tokyo to Canada. John Smith called +1 212 555 0100 from "
         "https://example.com",
         "Links and phones\n  +1 212 555 0100\n  https://example.com\n\nPeople\n  John "
         "Smith\n\nPlaces\n  Tokyo\n  Canada"},
        {"She studied at the University of Oxford and joined Globex Corporation.",
         "Organizations\n  University of Oxford\n  Globex Corporation"},
        {"\u00c1ngela P\u00e9rez trabaja en el Banco Santander en Madrid y vive en "
         "M\u00e9xico con Juan.",
         "Organizations\n  Banco Santander\n\nPeople\n  \u00c1ngela P\u00e9rez\n  "
         "Juan\n\nPlaces\n  Madrid\n  M\u00e9xico"},
        {"The weather is nice today.", "No entities found."},
    });
    EXPECT_EQ(errorMessage([&] { entitiesOf("Das ist ein kleiner Test mit Berlin und Hamburg."); }),
              "Names, places and organizations are found in English, Spanish, Russian and "
              "Ukrainian only.");
}

TEST(Entities, FirstNamesAndSurnamesJoinOnlyWhenSideBySide) {
    auto name = [](const std::string& surface, const std::string& tag) {
        return apertium::Unit{surface, {{surface, {"np", tag, "sg"}}}};
    };
    const apertium::Unit comma{",", {{",", {"cm"}}}};
    const entities::Found found =
        entities::find({name("Maria", "ant"), name("Garcia", "cog"), comma, name("Pedro", "ant"),
                        comma, name("Maria", "ant"), name("Garcia", "cog"), name("Lima", "loc")});
    EXPECT_EQ(found.people, (std::vector<std::string>{"Maria Garcia", "Pedro"}));
    EXPECT_EQ(found.places, (std::vector<std::string>{"Lima"}));
    EXPECT_TRUE(found.organizations.empty());
}

// A run of capitalised words holding a given name or surname the dictionary knows is one
// person, whatever the dictionary makes of the other words: unknown ones, places, common words
// written with a capital, initials, particles and hyphens.
TEST(Entities, WholeNamesFromManyCountries) {
    const char* const english[] = {
        "Emmanuel Macron",       "John Smith",           "Angela Merkel",
        "Olaf Scholz",           "Justin Trudeau",       "Vladimir Putin",
        "Lech Wa\u0142\u0119sa", "Bj\u00f6rn Borg",      "Ingrid Bergman",
        "Jean-Paul Sartre",      "Marie Curie",          "Nelson Mandela",
        "Kim Jong-un",           "Ban Ki-moon",          "Indira Gandhi",
        "Mahatma Gandhi",        "Frida Kahlo",          "Luiz In\u00e1cio Lula da Silva",
        "Giuseppe Verdi",        "Umberto Eco",          "Ali Khan",
        "Mohammed bin Salman",   "Ludwig van Beethoven", "Vincent van Gogh",
        "Charles de Gaulle",     "Sigmund Freud",        "Franz Kafka",
        "Greta Thunberg",        "Peter Green",          "Desmond Tutu",
        "Martin Luther King",    "George Washington",    "Ada Lovelace",
        "Seamus Heaney",         "John F. Kennedy",      "Sophia Loren",
    };
    for (const char* name : english)
        EXPECT_EQ(entitiesOf(std::string("Yesterday ") + name +
                             " called the office about the new contract."),
                  std::string("People\n  ") + name)
            << name;
    const char* const spanish[] = {
        "Gabriel Garc\u00eda M\u00e1rquez",
        "Miguel de Cervantes",
        "Frida Kahlo",
        "Sim\u00f3n Bol\u00edvar",
    };
    for (const char* name : spanish)
        EXPECT_EQ(entitiesOf(std::string("Ayer ") + name +
                             " llam\u00f3 a la oficina por el nuevo contrato."),
                  std::string("People\n  ") + name)
            << name;
}

// A capitalised word starting a sentence, a place before a name and the next line stay out of
// the name.
TEST(Entities, NamesStopAtTheWordsAroundThem) {
    expectReports({
        {"Yesterday John Smith called.", "People\n  John Smith"},
        {"Dear Peter Green, thank you for the report.", "People\n  Peter Green"},
        {"In Paris John Smith met Maria.", "People\n  John Smith\n  Maria\n\nPlaces\n  Paris"},
        {"Kind regards,\nJohn Smith\nSales Manager", "People\n  John Smith"},
        {"Today Emmanuel Macron and Olaf Scholz spoke.",
         "People\n  Emmanuel Macron\n  Olaf Scholz"},
    });
}

// A title makes a person of the capitalised words after it, known to the analyser or not, and
// stays out of the name; a surname found in a whole name, or after a title, is that person again
// wherever it stands alone, before or after. A given name alone carries nothing over.
TEST(Entities, TitlesAndSurnamesStandingAlone) {
    expectReports({
        {"Ivana Testova wrote to Mrs. Testova.", "People\n  Ivana Testova\n  Testova"},
        {"Ivana Testova wrote. Later Testova agreed.", "People\n  Ivana Testova\n  Testova"},
        {"Dr. Anil Deshpande met Ms. Nakamura and Prof. Ada Lovelace.",
         "People\n  Anil Deshpande\n  Nakamura\n  Ada Lovelace"},
        {"Ms. Nakamura called twice. Then Nakamura wrote.", "People\n  Nakamura"},
        {"Maria wrote to Maria Garcia.", "People\n  Maria\n  Maria Garcia"},
    });
}

// The same finder as the redactor's: names no dictionary knows at a sentence's start, second in a
// list and in Cyrillic letters, places after the words that stand before them, and none among the
// capitalised common words starting sentences.
TEST(Entities, NamesNoDictionaryKnowsAndPlacesAfterTheirWords) {
    expectReports({
        {"Olusegun Okonkwo and Wei Zhang joined.", "People\n  Olusegun Okonkwo\n  Wei Zhang"},
        {"Wei Zhang joined the meeting.", "People\n  Wei Zhang"},
        {"I flew from Rotterdam to Paris and then to Berlin.",
         "Places\n  Rotterdam\n  Paris\n  Berlin"},
        {"The meeting ended. Then everyone left. Meeting notes follow.", "No entities found."},
        {"\u041f\u0440\u0438\u0435\u0445\u0430\u043b \u0418\u0432\u0430\u043d "
         "\u041f\u0435\u0442\u0440\u043e\u0432 \u0438\u0437 \u041c\u043e\u0441\u043a\u0432\u044b.",
         "People\n  \u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432\n\nPlaces\n  "
         "\u041c\u043e\u0441\u043a\u0432\u044b"},
        {"Ayer Wei Zhang viaj\u00f3 desde Rotterdam hasta Madrid.",
         "People\n  Wei Zhang\n\nPlaces\n  Rotterdam\n  Madrid"},
    });
}
