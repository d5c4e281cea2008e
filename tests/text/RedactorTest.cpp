#include <gtest/gtest.h>

#include <cstdlib>

#include "CaseTable.hpp"
#include "core/headless/Headless.hpp"
#include "tools/text/Redactor.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

// The finders this computer has; names and postal addresses have no finder here.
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

TEST(RedactorTest, MissingFindersAreNamedNotSkipped) {
    Redactor tool;
    struct Case {
        const char* names;
        const char* addresses;
        const char* message;
    };
    const Case cases[] = {
        {"1", "1",
         "Names, places, organizations and postal addresses cannot be found on this computer. Turn "
         "off "
         "\u201cNames, places, organizations\u201d and \u201cAddresses\u201d to redact the rest."},
        {"1", "0",
         "Names, places and organizations cannot be found on this computer. Turn off \u201cNames, "
         "places, organizations\u201d to redact the rest."},
        {"0", "1",
         "Postal addresses cannot be found on this computer. Turn off \u201cAddresses\u201d to "
         "redact the rest."},
    };
    auto name = [](const Case& c) {
        return std::string("names ") + c.names + ", addresses " + c.addresses;
    };
    forEachCase(cases, name, [&](const Case& c) {
        Params p = finders();
        p.set("names", c.names);
        p.set("addresses", c.addresses);
        try {
            tool.run("Jane Doe lives at 1 Main St, jane@example.com", "label", p);
            FAIL();
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_STREQ(e.what(), c.message);
        }
    });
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

// With its defaults the tool redacts what it can find here; the finders it lacks are off, and
// the help says that they are unavailable.
TEST(RedactorTest, DefaultsRunAndHelpNamesWhatIsUnavailable) {
    Redactor tool;
    EXPECT_EQ(tool.run("Mail bob@example.com", "label", tool.defaultParams()), "Mail [EMAIL]");
    EXPECT_EQ(tool.defaultParams()["names"], "0");
    EXPECT_EQ(tool.defaultParams()["addresses"], "0");

    auto run = headless::main({"run", "redact", "-t", "Mail bob@example.com"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Mail " + blocks(15));

    std::optional<std::string> help = headless::help("redact");
    ASSERT_TRUE(help);
    for (const char* line :
         {"\n  names                  Names, places, organizations (unavailable on this computer) "
          "[0|1] default: 0\n",
          "\n  addresses              Addresses (unavailable on this computer) [0|1] default: 0"}) {
        EXPECT_NE(help->find(line), std::string::npos) << *help;
    }
}
