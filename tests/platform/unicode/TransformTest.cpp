#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>

#include "platform/unicode/Transform.hpp"

using namespace quorvant::unicode;

namespace {

// ICU's Any-Latin applied to one plain UnicodeString: what toLatin must give, whatever text
// store it uses on the way.
std::string reference(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    t->transliterate(s);
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// Replacements that grow, shrink and keep the length, context rules that look across script
// runs, and characters outside the basic plane all give ICU's own answer.
TEST(TransformTest, ToLatinMatchesIcuOnEveryScript) {
    const std::string pieces[] = {
        "\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440",        // Cyrillic
        "\u0391\u03B8\u03AE\u03BD\u03B1 \u03C8\u03C5\u03C7\u03AE",        // Greek
        "\u4E2D\u6587\u897F\u5B89",                                       // Han
        "\u3072\u3089\u304C\u306A \u30AB\u30BF\u30AB\u30CA\u30FC",        // kana
        "\uD55C\uAD6D\uC5B4 \uC548\uB155",                                // Hangul
        "\u0627\u0644\u0639\u0631\u0628\u064A\u0629",                     // Arabic
        "\u05E2\u05D1\u05E8\u05D9\u05EA",                                 // Hebrew
        "\u0939\u093F\u0928\u094D\u0926\u0940",                           // Devanagari
        "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22",                     // Thai
        "\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 \u0570\u0561\u0575",  // Georgian, Armenian
        "H\u00E9llo W\u00F6rld e\u0301 \uFB01",                           // Latin, marks
        "\U00020000\U0002A6D6 \U0001F600 \U0001D400",                     // outside the BMP
        "\u4E2Da\u0416b\u3042 1\u4E002 \u4E00\u4E8C\u4E09",               // scripts side by side
    };
    for (const auto& p : pieces) EXPECT_EQ(toLatin(p), reference(p)) << p;

    // A long text mixes them at random, so that edits land all over a large buffer.
    std::mt19937 rng(11);
    const std::string joins[] = {" ", "\n", "", ", ", "\r\n"};
    std::string text;
    while (text.size() < 60000) {
        text += pieces[rng() % std::size(pieces)];
        text += joins[rng() % std::size(joins)];
    }
    const std::optional<std::string> latin = toLatin(text);
    ASSERT_TRUE(latin);
    EXPECT_TRUE(*latin == reference(text));
    EXPECT_EQ(toLatin(""), "");
}
