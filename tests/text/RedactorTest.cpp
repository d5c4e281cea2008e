#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/text/Redactor.hpp"

using namespace quorvant;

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
    for (const auto& c : cases)
        EXPECT_EQ(tool.run(c.input, "label", finders()), c.output) << c.input;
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
    for (const auto& c : cases) {
        Params p = finders();
        p.set("names", c.names);
        p.set("addresses", c.addresses);
        try {
            tool.run("Jane Doe lives at 1 Main St, jane@example.com", "label", p);
            FAIL() << c.names << c.addresses;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::unavailable);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(tool.run("x", "label", tool.defaultParams()), ToolError);
}
