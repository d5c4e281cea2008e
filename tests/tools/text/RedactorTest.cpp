#include <gtest/gtest.h>

#include <cstdlib>

#include "CaseTable.hpp"
#include "core/headless/Headless.hpp"
#include "tools/text/Redactor.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

// The finders of patterns and detectors alone, without the name tagger and the postal addresses.
Params finders(const char* mode = "1") {
    return Params{{"emails", mode}, {"phones", mode}, {"links", mode},
                  {"cards", mode},  {"names", "0"},   {"addresses", "0"}};
}

std::string blocks(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "\u2588";
    return out;
}

}  // namespace

TEST(RedactorTest, Labels) {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"nothing here", "nothing here"},
        {"write me@example.com now", "write [EMAIL] now"},
        {"card 4111 1111 1111 1111 ok", "card [CARD] ok"},
        {"call (650) 253-0000 today", "call [PHONE] today"},
        {"see https://example.com/a and www.example.org", "see [LINK] and [LINK]"},
        {"a@b.co\nx@y.io", "[EMAIL]\n[EMAIL]"},
        {"card 4111-1111-1111-1111-x", "card [CARD]-x"},
    };
    Redactor tool;
    forEachCase(cases, &Case::input,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, "label", finders()), c.output); });
    EXPECT_EQ(tool.run("me@example.com 4111 1111 1111 1111", "label", finders("0")),
              "me@example.com 4111 1111 1111 1111");
    setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(RedactorTest, Blocks) {
    Redactor tool;
    EXPECT_EQ(tool.run("x a@b.co", "block", finders()), "x " + blocks(6));
    EXPECT_EQ(tool.run("x a@b.co", "anything", finders()), "x " + blocks(6));
    // An emoji counts two units.
    EXPECT_EQ(tool.run("https://x.io/\U0001F600 x", "block", finders()), blocks(15) + " x");
    Params cardsOnly{{"cards", "1"}};
    EXPECT_EQ(tool.run("4111111111111111", "block", cardsOnly), blocks(16));
}

// People, places and organisations found by the installed Apertium analysers, in English,
// Spanish, Russian and Ukrainian, beside the other finders; a text in another language keeps its
// names.
TEST(RedactorTest, NamesPlacesAndOrganizations) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"Call Maria Garcia at 12 Baker Street, London NW1 6XE", "Call [NAME] at [ADDRESS]"},
        {"Angela Merkel met Maria Garcia of Acme Inc. in Paris.",
         "[NAME] met [NAME] of [ORG] in [PLACE]."},
        {"John Smith flew from Tokyo to Canada and wrote to john@example.com.",
         "[NAME] flew from [PLACE] to [PLACE] and wrote to [EMAIL]."},
        {"She studied at the University of Oxford.", "She studied at the [ORG]."},
        {"\u00c1ngela P\u00e9rez trabaja en el Banco Santander en Madrid.",
         "[NAME] trabaja en el [ORG] en [PLACE]."},
        {"The weather is nice today.", "The weather is nice today."},
        {"Emmanuel Macron met Olaf Scholz in Berlin.", "[NAME] met [NAME] in [PLACE]."},
        {"Yesterday John Smith called Jean-Paul Sartre.", "Yesterday [NAME] called [NAME]."},
        {"Das ist ein kleiner Test mit Berlin und Hamburg.",
         "Das ist ein kleiner Test mit Berlin und Hamburg."},
        // A surname alone, after a title or not, once the whole name is known; a title marks
        // the name after it though no part of it is known.
        {"Ivana Testova wrote to Mrs. Testova.", "[NAME] wrote to Mrs. [NAME]."},
        {"Ivana Testova wrote. Later Testova agreed.", "[NAME] wrote. Later [NAME] agreed."},
        {"Dr. Anil Deshpande met Ms. Nakamura.", "Dr. [NAME] met Ms. [NAME]."},
    };
    Redactor tool;
    forEachCase(cases, &Case::input, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.input, "label", tool.defaultParams()), c.output);
    });
    EXPECT_EQ(tool.run("Maria Garcia called.", "block", tool.defaultParams()),
              blocks(12) + " called.");
    Params noNames = tool.defaultParams();
    noNames.set("names", "0");
    EXPECT_EQ(tool.run("Maria Garcia called.", "label", noNames), "Maria Garcia called.");
}

// Names no dictionary knows, side by side, at a sentence's start or second in a list, in Latin
// and Cyrillic letters; places after "from", "to", "in" (and their Spanish, Russian and Ukrainian
// words) or named by GeoNames; and the capitalised common words that start sentences left alone.
TEST(RedactorTest, NamesAnywhereInASentenceAndPlacesAfterTheirWords) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"Olusegun Okonkwo and Wei Zhang joined.", "[NAME] and [NAME] joined."},
        {"Wei Zhang joined the meeting.", "[NAME] joined the meeting."},
        {"I flew from Rotterdam to Paris and then to Berlin.",
         "I flew from [PLACE] to [PLACE] and then to [PLACE]."},
        {"The meeting ended. Then everyone left. Meeting notes follow.",
         "The meeting ended. Then everyone left. Meeting notes follow."},
        {"Order the Gadgets ZEPHYR-42 from NASA today.",
         "Order the Gadgets ZEPHYR-42 from NASA today."},
        {"Rotterdam is a large port.", "[PLACE] is a large port."},
        {"Приехал Иван Петров из Москвы.", "Приехал [NAME] из [PLACE]."},
        {"Приїхав Іван Петренко з Києва.", "Приїхав [NAME] з [PLACE]."},
        {"Ayer Wei Zhang viajó desde Rotterdam hasta Madrid.",
         "Ayer [NAME] viajó desde [PLACE] hasta [PLACE]."},
    };
    Redactor tool;
    forEachCase(cases, &Case::input, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.input, "label", tool.defaultParams()), c.output);
    });
}

// One name no dictionary knows starting a sentence is a person's; months, days and capitalised
// common words (a sentence's first, or a title's) name nobody, while the same words in a name
// with a given name, after a title or alone in a sentence's middle still do.
TEST(RedactorTest, SingleNamesAndCapitalisedCommonWords) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"Thandiwe signed the lease yesterday.", "[NAME] signed the lease yesterday."},
        {"Bartholomew wrote: the lease is signed.", "[NAME] wrote: the lease is signed."},
        {"We met. Thandiwe signed it.", "We met. [NAME] signed it."},
        {"We met in March and again on Monday.", "We met in March and again on Monday."},
        {"It opens in May and closes in August.", "It opens in May and closes in August."},
        {"The Quick Brown Fox jumps over the lazy dog.",
         "The Quick Brown Fox jumps over the lazy dog."},
        {"Apple pie is good.", "Apple pie is good."},
        {"Will Smith met Mr. Brown in Paris.", "[NAME] met Mr. [NAME] in [PLACE]."},
        {"Yesterday I met Brown at the station.", "Yesterday I met [NAME] at the station."},
        {"April Garcia called in April.", "[NAME] called in April."},
    };
    Redactor tool;
    forEachCase(cases, &Case::input, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.input, "label", tool.defaultParams()), c.output);
    });
}

// Whole addresses, postcode and town included, in the four languages; and the near-misses a
// street word or a number alone must not turn into an address.
TEST(RedactorTest, PostalAddresses) {
    struct Case {
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"Call me at 12 Baker Street, London NW1 6XE", "Call me at [ADDRESS]"},
        {"Send it to 221B Baker St. please", "Send it to [ADDRESS] please"},
        {"Office: 350 5th Ave, New York, NY 10118-0110.", "Office: [ADDRESS]."},
        {"1600 Pennsylvania Avenue NW, Washington, DC 20500", "[ADDRESS]"},
        {"Palace: 1 Horse Guards Road\nLondon SW1A 2HQ\nUK", "Palace: [ADDRESS]\nUK"},
        {"We moved to 42 Elm Drive last May.", "We moved to [ADDRESS] last May."},
        {"Wir wohnen in der Hauptstraße 5, 10115 Berlin.", "Wir wohnen in der [ADDRESS]."},
        {"Bahnhofstr. 12\n80335 München", "[ADDRESS]"},
        {"Adresse: Konrad-Adenauer-Allee 1a", "Adresse: [ADDRESS]"},
        {"Berliner Straße 7 ist zu", "[ADDRESS] ist zu"},
        {"au 12 rue de la Paix, 75002 Paris", "au [ADDRESS]"},
        {"5 bis, avenue Victor Hugo 75016 Paris", "[ADDRESS]"},
        {"au 3 place d’Italie", "au [ADDRESS]"},
        {"en la Calle Mayor 5, 28013 Madrid", "en la [ADDRESS]"},
        {"C/ Alcalá, 20 (2º)", "[ADDRESS] (2º)"},
        {"Paseo de la Castellana, 100\n28046 Madrid", "[ADDRESS]"},
        // Near-misses.
        {"3 Days Street Party", "3 Days Street Party"},
        {"5 Streets to explore", "5 Streets to explore"},
        {"Get your kicks on Route 66", "Get your kicks on Route 66"},
        {"A $12 Avenue pass", "A $12 Avenue pass"},
        {"On 12 May 2024 we met", "On 12 May 2024 we met"},
        {"It costs 12,50 € per street", "It costs 12,50 € per street"},
        {"The 12 street lamps", "The 12 street lamps"},
        {"Rue de la Paix is long", "Rue de la Paix is long"},
        {"Hauptstraße ohne Nummer", "Hauptstraße ohne Nummer"},
    };
    Redactor tool;
    const Params addressesOnly{{"addresses", "1"}};
    forEachCase(cases, &Case::input, [&](const Case& c) {
        EXPECT_EQ(tool.run(c.input, "label", addressesOnly), c.output);
    });
    // Blocks cover the whole address too.
    EXPECT_EQ(tool.run("at 12 Baker Street.", "block", addressesOnly), "at " + blocks(15) + ".");
}

// Findings from different finders that overlap become one range, so no part of either is left
// in the clear; the one that starts first keeps its label.
TEST(RedactorTest, OverlappingFindingsMergeWhole) {
    struct Case {
        const char* input;
        const char* mode;
        std::string output;
    };
    const Case cases[] = {
        // A phone number that starts inside a link and runs on past its end.
        {"see https://x.com/?tel=+1 415 555 0132 now", "label", "see [LINK] now"},
        {"see https://x.com/?tel=+1 415 555 0132 now", "block", "see " + blocks(34) + " now"},
        {"see https://x.com/?tel=+1 415 555 0132", "label", "see [LINK]"},
        // A card number that a phone number overlaps: the card, found first, keeps the label.
        {"card 4111 1111 1111 1111 ok", "label", "card [CARD] ok"},
    };
    Redactor tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, finders()), c.output); });
}

// With its defaults the tool redacts everything it finds, names and addresses included.
TEST(RedactorTest, DefaultsRunEveryFinder) {
    Redactor tool;
    EXPECT_EQ(tool.run("Mail bob@example.com", "label", tool.defaultParams()), "Mail [EMAIL]");
    EXPECT_EQ(tool.defaultParams()["names"], "1");
    EXPECT_EQ(tool.defaultParams()["addresses"], "1");

    auto run = headless::main({"run", "redact", "-t", "Mail bob@example.com"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mail " + blocks(15));
    run = headless::main({"run", "redact", "-t", "Call me at 12 Baker Street, London NW1 6XE"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Call me at " + blocks(31));
    run = headless::main(
        {"run", "redact", "-t", "Call Maria Garcia at 12 Baker Street, London NW1 6XE"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Call " + blocks(12) + " at " + blocks(31));

    std::optional<std::string> help = headless::help("redact");
    ASSERT_TRUE(help);
    for (const char* line :
         {"\n  names                  Names, places, organizations [0|1] default: 1\n",
          "\n  addresses              Addresses [0|1] default: 1"}) {
        EXPECT_NE(help->find(line), std::string::npos) << *help;
    }
}
