// The ICU module's table: the program's parts match the module's, calls cross it, errors come
// back as the layer's own, and without the module the layers fail as they document instead of
// crashing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ToolError.hpp"
#include "platform/icu/IcuModule.hpp"
#include "platform/language/Language.hpp"
#include "platform/locale/CalendarDays.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/locale/UserLanguage.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Transform.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {
namespace {

// The module's own cut of a text into characters, asked of the table directly.
std::vector<std::string_view> moduleGraphemes(std::string_view text) {
    std::pair<std::string_view, std::vector<std::string_view>> state{text, {}};
    auto each = [](void* p, std::size_t begin, std::size_t size) {
        auto& s = *static_cast<decltype(state)*>(p);
        s.second.push_back(s.first.substr(begin, size));
        return 1;
    };
    icu::Call call;
    call.check(icu::table().unicode->segments(QUORVANT_ICU_GRAPHEMES, layer::span(text), each,
                                              &state, call.message()));
    return state.second;
}

TEST(IcuModule, TableMatchesTheProgramAndCallsCrossIt) {
    const QuorvantIcuTable& table = icu::table();
    EXPECT_EQ(table.header.abi_version, unsigned{QUORVANT_ICU_ABI});
    EXPECT_EQ(table.unicode->size, sizeof(QuorvantIcuUnicode));
    EXPECT_EQ(table.locale->size, sizeof(QuorvantIcuLocale));
    EXPECT_EQ(table.regex->size, sizeof(QuorvantIcuRegex));
    EXPECT_EQ(table.language->size, sizeof(QuorvantIcuLanguage));

    // A free function, a constructor and members, a static member.
    EXPECT_EQ(unicode::toLower("\u00C4RGER"), "\u00E4rger");
    unicode::StandardCollator collator("en");
    EXPECT_LT(collator.compare("file2", "file10"), 0);
    std::vector<std::string_view> names{"file10", "File2", "file1"};
    collator.sort(names);
    EXPECT_EQ(names, (std::vector<std::string_view>{"file1", "File2", "file10"}));
    const regex::Regex r("(\\d+)");
    EXPECT_EQ(r.firstMatch("ab 42")->group(1), "42");
    EXPECT_EQ(r.split("a1b22c"), (std::vector<std::string>{"a", "b", "c"}));
    regex::Regex::Searcher searcher(r);
    regex::Regex::Searcher moved(std::move(searcher));
    EXPECT_TRUE(moved.contains("7"));
    EXPECT_EQ(moved.firstMatch("x 7")->groups[1].begin, 2u);
    EXPECT_EQ(DateFormat::format(0, "yyyy-MM-dd", "en_US", "UTC"), "1970-01-01");
    EXPECT_EQ(language::sentences("One. Two."), (std::vector<std::string>{"One.", "Two."}));

    // ASCII text is split into characters without the module, exactly as ICU splits it.
    for (const char* text : {"", "a", "ab c", "a\r\nb", "\n\r", "\r\r\n\n", "x\t\x01\x7F!"}) {
        EXPECT_EQ(unicode::graphemes(text), moduleGraphemes(text)) << text;
        std::vector<std::string_view> each;
        unicode::forEachGrapheme(text, [&](std::string_view g) { each.push_back(g); });
        EXPECT_EQ(each, moduleGraphemes(text)) << text;
    }
    // The C locale's language without asking ICU, the same as ICU's.
    icu::Call call;
    call.check(table.locale->user_id(QUORVANT_ICU_USER_LANGUAGE, call.out(), call.message()));
    EXPECT_EQ(locale::userLanguage(), call.text());

    // An exception thrown in the module reaches the caller as the layer's own error.
    try {
        regex::Regex bad("(");
        ADD_FAILURE() << "an unbalanced pattern compiled";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_EQ(std::string(e.what()).find("module"), std::string::npos) << e.what();
    }
}

// What the program's callbacks throw crosses the module untouched: the module stops at once and
// the caller gets the very exception, whatever its type.
TEST(IcuModule, CallbackExceptionsComeBackToTheCaller) {
    struct Stop {
        int at;
    };
    const regex::Regex digits("\\d");
    int seen = 0;
    try {
        digits.forEachMatch("1 2 3 4", [&](const regex::Match&) -> bool {
            if (++seen == 2) throw Stop{seen};
            return true;
        });
        ADD_FAILURE() << "the callback's exception was lost";
    } catch (const Stop& stop) {
        EXPECT_EQ(stop.at, 2);
    }
    EXPECT_EQ(seen, 2);

    const regex::Subject subject("a1 b2");
    try {
        digits.forEachMatchFrom(
            subject, [](std::size_t) -> std::size_t { throw ToolError::failed("no start"); },
            [](const regex::Match&) { return true; });
        ADD_FAILURE() << "the start finder's exception was lost";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.payload(), "no start");
    }

    int words = 0;
    EXPECT_THROW(unicode::forEachWord("\u00E9t\u00E9 hiver printemps",
                                      [&](std::string_view) {
                                          if (++words == 1) throw std::out_of_range("first");
                                      }),
                 std::out_of_range);
    EXPECT_EQ(words, 1);
}

// Runs in a process of its own with no module on the search path.
void withoutTheModule() {
    setenv("QUORVANT_MODULE_PATH", "/nonexistent", 1);
    int wrong = 0;
    auto expect = [&](bool ok) { wrong += ok ? 0 : 1; };
    // What needs no ICU keeps working.
    expect(unicode::trim(" \t x \n") == "x");
    expect(unicode::toLower("ABC") == "abc");
    expect(unicode::scalarCount("\u00E9t\u00E9") == 3);
    expect(unicode::graphemes("a\r\nb") == std::vector<std::string_view>{"a", "\r\n", "b"});
    setenv("LC_ALL", "C.UTF-8", 1);
    expect(locale::userLanguage() == "en");
    // The documented failures.
    expect(!regex::Regex::tryCompile("a+"));
    expect(!unicode::toLatin("\u0416"));
    expect(!locale::formatDecimal(1.5, 2));
    expect(language::displayName("de") == "de");
    expect(unicode::formatGrouped(1234567) == "1234567");
    // Everything else: one sentence, as from any module that cannot be loaded.
    try {
        unicode::isAlphabetic(U'a');
        expect(false);
    } catch (const ToolError& e) {
        expect(e.kind() == ToolError::Kind::buildFault);
        expect(std::string(e.what()) ==
               "This tool needs the \u201cicu\u201d module, which isn\u2019t installed.");
    }
    try {
        CalendarDays days;
        expect(false);
    } catch (const ToolError& e) {
        expect(e.kind() == ToolError::Kind::buildFault);
    }
    std::exit(wrong);
}

TEST(IcuModule, MissingModuleFailsAsDocumented) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutTheModule(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvant
