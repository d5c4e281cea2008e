// The ICU module's table: the program's parts match the module's, calls and exceptions cross it,
// and without the module the layers fail as they document instead of crashing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/IcuModule.hpp"
#include "base/ToolError.hpp"
#include "platform/language/LanguageIcu.hpp"
#include "platform/locale/LocaleIcu.hpp"
#include "platform/regex/RegexIcu.hpp"
#include "platform/unicode/UnicodeIcu.hpp"

namespace quorvant {
namespace {

TEST(IcuModule, TableMatchesTheProgramAndCallsCrossIt) {
    EXPECT_EQ(icuApi().version, kIcuApiVersion);
    EXPECT_EQ(unicode::icu().size, sizeof(unicode::IcuTable));
    EXPECT_EQ(locale::icu().size, sizeof(locale::IcuTable));
    EXPECT_EQ(regex::icu().size, sizeof(regex::IcuTable));
    EXPECT_EQ(language::icu().size, sizeof(language::IcuTable));

    // A free function, a constructor and members, a static member.
    EXPECT_EQ(unicode::toLower("\u00C4RGER"), "\u00E4rger");
    unicode::StandardCollator collator("en");
    EXPECT_LT(collator.compare("file2", "file10"), 0);
    const regex::Regex r("(\\d+)");
    EXPECT_EQ(r.firstMatch("ab 42")->group(1), "42");
    regex::Regex::Searcher searcher(r);
    regex::Regex::Searcher moved(std::move(searcher));
    EXPECT_TRUE(moved.contains("7"));
    EXPECT_EQ(DateFormat::format(0, "yyyy-MM-dd", "en_US", "UTC"), "1970-01-01");

    // ASCII text is split into characters without the module, exactly as ICU splits it.
    for (const char* text : {"", "a", "ab c", "a\r\nb", "\n\r", "\r\r\n\n", "x\t\x01\x7F!"}) {
        EXPECT_EQ(unicode::graphemes(text), unicode::icu().graphemes(text)) << text;
        std::vector<std::string_view> each;
        unicode::forEachGrapheme(text, [&](std::string_view g) { each.push_back(g); });
        EXPECT_EQ(each, unicode::icu().graphemes(text)) << text;
    }
    // The C locale's language without asking ICU, the same as ICU's.
    EXPECT_EQ(locale::userLanguage(), locale::icu().userLanguage());

    // An exception thrown in the module reaches the caller as the layer's own error.
    try {
        regex::Regex bad("(");
        ADD_FAILURE() << "an unbalanced pattern compiled";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
    }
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
        expect(e.kind() == ToolError::Kind::unavailable);
        expect(std::string(e.what()) ==
               "This tool needs the \u201cicu\u201d module, which isn\u2019t installed.");
    }
    try {
        CalendarDays days;
        expect(false);
    } catch (const ToolError& e) {
        expect(e.kind() == ToolError::Kind::unavailable);
    }
    std::exit(wrong);
}

TEST(IcuModule, MissingModuleFailsAsDocumented) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutTheModule(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvant
