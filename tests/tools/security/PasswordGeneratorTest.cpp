#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "TestSupport.hpp"
#include "platform/crypto/Crypto.hpp"
#include "tools/security/PasswordGenerator.hpp"

using namespace quorvant;

namespace {

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string run(const std::string& mode, Params given) {
    PasswordGenerator tool;
    return tool.run("", mode, tool.mergedParams(given));
}

bool allIn(const std::string& s, std::string_view set) {
    return std::all_of(s.begin(), s.end(),
                       [&](char c) { return set.find(c) != std::string_view::npos; });
}

std::string invalid(const std::string& mode, Params given) {
    try {
        run(mode, std::move(given));
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(PasswordGenerator, DeclaresAGeneratorWithoutInput) {
    PasswordGenerator tool;
    EXPECT_EQ(tool.inputKind().kind, InputKind::Kind::none);
    EXPECT_TRUE(tool.runsLive());
    EXPECT_EQ(tool.defaultParams()["sep"], "-");
    EXPECT_EQ(tool.defaultParams()["ambiguous"], "0");
}

TEST(PasswordGenerator, CountAndLengthAreRaisedToTheirMinimum) {
    struct Case {
        const char* count;
        std::size_t lines;
    } counts[] = {{"0", 1}, {"-3", 1}, {"3", 3}, {"500", 100}, {"abc", 1}};
    for (const auto& c : counts)
        EXPECT_EQ(lines(run("pin", {{"count", c.count}})).size(), c.lines) << c.count;

    struct Len {
        const char* length;
        std::size_t size;
    } lengths[] = {{"2", 4}, {"300", 300}, {"4096", 4096}};
    for (const auto& l : lengths) {
        EXPECT_EQ(run("password", {{"length", l.length}}).size(), l.size);
        EXPECT_EQ(run("nanoid", {{"length", l.length}}).size(), l.size);
    }
}

TEST(PasswordGenerator, RefusesSizesPastItsBounds) {
    EXPECT_EQ(invalid("password", {{"length", "5000"}}), "Length must be at most 4096.");
    EXPECT_EQ(invalid("pin", {{"length", "1e12"}}), "Length must be at most 4096.");
    EXPECT_EQ(invalid("hex", {{"bytes", "100000"}}), "Bytes must be at most 4096.");
    EXPECT_EQ(invalid("passphrase", {{"words", "257"}}), "Words must be at most 256.");
    // The separator repeats 25,500 times in a hundred passphrases of 256 words.
    EXPECT_EQ(invalid("passphrase",
                      {{"words", "256"}, {"count", "100"}, {"sep", std::string(30000, '-')}}),
              "The result would be larger than 512 MB. Use a shorter separator.");
}

TEST(PasswordGenerator, PasswordsDrawOnTheChosenSets) {
    for (int i = 0; i < 20; ++i) {
        auto lowerOnly = run("password", {{"upper", "0"}, {"digits", "no"}, {"symbols", "off"}});
        EXPECT_TRUE(allIn(lowerOnly, "abcdefghijklmnopqrstuvwxyz")) << lowerOnly;

        auto four = run("password", {{"length", "4"}});
        ASSERT_EQ(four.size(), 4u);
        EXPECT_EQ(std::count_if(four.begin(), four.end(), ::islower), 1);
        EXPECT_EQ(std::count_if(four.begin(), four.end(), ::isupper), 1);
        EXPECT_EQ(std::count_if(four.begin(), four.end(), ::isdigit), 1);

        auto clear = run("password", {{"ambiguous", "1"}, {"length", "200"}});
        EXPECT_EQ(clear.find_first_of("lI1O0o|"), std::string::npos) << clear;
    }
}

TEST(PasswordGenerator, KeysHaveTheirEncodedLength) {
    auto hex = run("hex", {{"bytes", "8"}});
    EXPECT_EQ(hex.size(), 16u);
    EXPECT_TRUE(allIn(hex, "0123456789abcdef"));
    EXPECT_EQ(run("hex", {{"bytes", "1"}}).size(), 16u);

    auto b64 = run("base64", {});
    EXPECT_EQ(b64.size(), 44u);
    EXPECT_EQ(b64.back(), '=');
    EXPECT_NE(b64[42], '=');
    EXPECT_EQ(run("pin", {}).size(), 20u);
    EXPECT_TRUE(allIn(run("pin", {}), "0123456789"));
    // An undeclared mode makes a password.
    EXPECT_EQ(run("whatever", {}).size(), 20u);
}

TEST(PasswordGenerator, PassphrasesJoinWordsWithTheSeparator) {
    auto phrase = run("passphrase", {});
    EXPECT_EQ(std::count(phrase.begin(), phrase.end(), '-'), 4) << phrase;
    auto joined = run("passphrase", {{"sep", ""}, {"words", "3"}});
    EXPECT_TRUE(allIn(joined, "abcdefghijklmnopqrstuvwxyz")) << joined;
    auto spaced = run("passphrase", {{"sep", " + "}, {"words", "1"}});
    EXPECT_EQ(lines(spaced).size(), 1u);
    EXPECT_EQ(std::count(spaced.begin(), spaced.end(), '+'), 2);  // raised to three words
}

TEST(PasswordGenerator, WordListFallsBackToTheBuiltInWords) {
    const auto& builtin = PasswordGenerator::builtinWords();
    ASSERT_EQ(builtin.size(), 242u);
    EXPECT_EQ(builtin.front(), "acid");
    EXPECT_EQ(builtin[1], "able");
    EXPECT_EQ(builtin.back(), "zinc");
    EXPECT_EQ(std::set<std::string>(builtin.begin(), builtin.end()).size(), 242u);

    quorvant::testing::ScratchDir dir;
    EXPECT_EQ(PasswordGenerator::loadWordlist(dir / "missing"), builtin);
    // 2,000 qualifying lines are not enough; 2,001 are, sorted and without repeats.
    std::string few, many;
    for (int i = 0; i < 2000; ++i) {
        std::string w = "w";
        w += static_cast<char>('a' + i / 676);
        w += static_cast<char>('a' + i / 26 % 26);
        w += static_cast<char>('a' + i % 26);
        few += w + "\n";
    }
    many = few + "waaa\nToolong\nabc\nabcdefghi\nnaïve\n\n";
    EXPECT_EQ(PasswordGenerator::loadWordlist(dir.write("few", few)), builtin);
    auto list = PasswordGenerator::loadWordlist(dir.write("many", many));
    EXPECT_EQ(list.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(list.front(), "waaa");
}

TEST(PasswordGenerator, AFailingRandomSourceFailsTheRun) {
    crypto::setRandomSourceForTesting([](std::uint8_t*, std::size_t) { return false; });
    for (const char* mode : {"password", "passphrase", "pin", "hex", "base64", "nanoid"}) {
        try {
            run(mode, {});
            ADD_FAILURE() << mode << " produced a value without randomness";
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::failed) << mode;
            EXPECT_STREQ(e.what(), "The system’s secure random source failed.");
        }
    }
    crypto::setRandomSourceForTesting(nullptr);
    EXPECT_EQ(run("pin", {}).size(), 20u);
}
