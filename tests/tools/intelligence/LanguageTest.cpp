// Language insights and translation: the report formats from made-up findings, the Apertium
// stream reader, the pair tables, and real runs of cld2, ICU and Apertium on generated text.
#include <gtest/gtest.h>

#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "platform/language/ApertiumStream.hpp"
#include "platform/language/Language.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/intelligence/LanguageReports.hpp"
#include "tools/text/StopWords.hpp"

using namespace quorvant;
using namespace quorvant::testing;
using languagereport::Word;

namespace {

std::string code(const std::string& c) {
    return c == "de" ? "German" : c;
}

ToolError::Kind errorKind(const std::function<void()>& f) {
    try {
        f();
    } catch (const ToolError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return ToolError::Kind::failed;
}

Word noun(const std::string& w, const std::string& lemma = {}) {
    return {w, "Noun", lemma.empty() ? std::optional<std::string>() : lemma};
}
Word adj(const std::string& w) {
    return {w, "Adjective", std::nullopt};
}
Word verb(const std::string& w, const std::string& lemma) {
    return {w, "Verb", lemma};
}

TEST(LanguageReports, DetectLinesKeepTheirWidthsAndOrder) {
    EXPECT_EQ(languagereport::detect({{"xx", 0.05}, {"de", 1.0}, {"fr", 0.123}}, code),
              "100.0%  German (de)\n 12.3%  fr (fr)\n  5.0%  xx (xx)");
    EXPECT_EQ(languagereport::detect({}, code), "");
}

TEST(LanguageReports, KeywordsWeighNounsTwiceAndBreakTiesAlphabetically) {
    const auto& stop = stopWords();
    // A noun once (2) outranks an adjective once (1); equal tallies in text order; lemmas are
    // lower-cased; short words and stop words (the verb "have") never count.
    std::vector<Word> words = {adj("Quick"),
                               noun("Zebras", "zebra"),
                               verb("has", "have"),
                               noun("ox"),
                               adj("brown"),
                               noun("Apple"),
                               {"the", "Determiner", "the"},
                               verb("jumped", "jump")};
    EXPECT_EQ(languagereport::keywords(words, stop), "apple, zebra, brown, jump, quick");
    // Mentions add up: two verbs (2) tie with one noun and come before it alphabetically.
    EXPECT_EQ(
        languagereport::keywords({noun("tree"), verb("ran", "run"), verb("runs", "run")}, stop),
        "run, tree");
    // At most twenty.
    std::vector<Word> many;
    for (char c = 'a'; c <= 'z'; ++c) many.push_back(noun(std::string(3, c)));
    const std::string twenty = languagereport::keywords(many, stop);
    EXPECT_EQ(twenty.substr(0, 15), "aaa, bbb, ccc, ");
    EXPECT_EQ(std::count(twenty.begin(), twenty.end(), ','), 19);
    EXPECT_EQ(languagereport::keywords({}, stop), "");
}

TEST(LanguageReports, PosAndLemmaFallBackToTheWord) {
    const std::vector<Word> words = {{"The", "Determiner", "the"}, {"Xyzzy", {}, {}}};
    EXPECT_EQ(languagereport::pos(words), "The\tDeterminer\nXyzzy\t?");
    EXPECT_EQ(languagereport::lemma(words), "the Xyzzy");
}

TEST(ApertiumStream, UnitsAreReadWithEscapesJoinsAndUnknownWords) {
    const auto units = apertium::parseTagged(
        "^The/the<det><def><sp>$ ^isn't/be<vbser><pri>+not<adv>$ [<b>\\]] ^x\\/y/*x\\/y$"
        "^\\^a/\\^a<n><sg>$ \\^^./.<sent>$^open/open<adj>");
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[0].surface, "The");
    EXPECT_EQ(units[0].parts.front().lemma, "the");
    EXPECT_EQ(units[0].parts.front().tags, (std::vector<std::string>{"det", "def", "sp"}));
    ASSERT_EQ(units[1].parts.size(), 2u);
    EXPECT_EQ(units[1].parts[1].lemma, "not");
    EXPECT_EQ(units[2].surface, "x/y");
    EXPECT_FALSE(units[2].known());
    EXPECT_EQ(units[3].parts.front().lemma, "^a");
    EXPECT_EQ(units[4].surface, ".");
    EXPECT_EQ(languagereport::className(units[1]), "Verb");
    EXPECT_EQ(languagereport::className(units[4]), std::nullopt);
    // Punctuation and symbols are left out of the words; unknown words keep no class.
    const auto words = languagereport::words(units);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[1].lemma, "be not");
    EXPECT_EQ(words[2].lexicalClass, std::nullopt);

    EXPECT_EQ(apertium::escape(std::string("a^b$c/d\\e[f]<g>", 15) + std::string(1, '\0') + "h"),
              "a\\^b\\$c\\/d\\\\e\\[f\\]\\<g\\>h\n");
}

TEST(LanguageReports, PlaceholderLemmasNeverReachTheReport) {
    // Apertium files personal pronouns under "prpers": a pronoun on its own keeps its own form,
    // one joined to a verb gets the pronoun's form by person and number.
    const auto units = apertium::parseTagged(
        "^I/prpers<prn><subj><p1><mf><sg>$ ^think/think<vblex><pres>$ "
        "^She/prpers<prn><subj><p3><f><sg>$ ^them/prpers<prn><obj><p3><mf><pl>$ "
        "^D\u00e1melo/dar<vblex><imp><p2><sg>+prpers<prn><enc><p1><mf><sg>+lo<prn><enc><p3><nt>$ "
        "^d\u00e1selas/dar<vblex><imp><p2><sg>+prpers<prn><enc><p3><mf><sp>+prpers<prn><enc><p3>"
        "<f><pl>$ ^ponednos/poner<vblex><imp><p2><pl>+prpers<prn><enc><p1><mf><pl>$");
    const std::vector<Word> words = languagereport::words(units);
    EXPECT_EQ(languagereport::lemma(words), "I think She them dar me lo dar le lo poner nos");
    EXPECT_EQ(words[0].lexicalClass, "Pronoun");
    // Other notation stays out too: a multiword's mark before its invariable rest, and the
    // neuter determiner's own tag.
    const auto more = languagereport::words(apertium::parseTagged(
        "^creo que/creer<vblex><pri><p1><sg># que$ ^o/o<detnt>$ ^a\\#b/a\\#b<n><sg>$"));
    EXPECT_EQ(languagereport::lemma(more), "creer que o a#b");
    EXPECT_EQ(languagereport::pos(more), "creo que\tVerb\no\tDeterminer\na#b\tNoun");
}

TEST(ApertiumStream, HomonymMarksStayOutOfLemmas) {
    const auto units = apertium::parseTagged(
        "^\u0437\u043d\u0430\u044e/\u0437\u043d\u0430\u0442\u044c\u00b2<vblex><impf>/"
        "\u0437\u043d\u0430\u0442\u044c\u00b9<vblex>$ ^x/a\u2079+b\u00b3<n>$");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].parts[0].lemma, "\u0437\u043d\u0430\u0442\u044c");
    ASSERT_EQ(units[1].parts.size(), 2u);
    EXPECT_EQ(units[1].parts[0].lemma, "a");
    EXPECT_EQ(units[1].parts[1].lemma, "b");
}

TEST(TranslatePairs, InstalledModesAndDebianPackagesByEitherCode) {
    const std::vector<std::string> modes = {"eco-es-fr", "en-xx", "eng-spa",
                                            "es-pt_BR",  "fr-es", "spa-eng"};
    EXPECT_EQ(TranslateTool::installedMode("en", "es", modes), "eng-spa");
    EXPECT_EQ(TranslateTool::installedMode("es", "en", modes), "spa-eng");
    EXPECT_EQ(TranslateTool::installedMode("fr", "es", modes), "fr-es");
    EXPECT_EQ(TranslateTool::installedMode("es", "fr", modes), std::nullopt);
    EXPECT_EQ(TranslateTool::installedMode("es", "pt", modes), std::nullopt);
    EXPECT_EQ(TranslateTool::package("is", "en"), "apertium-isl-eng");
    EXPECT_EQ(TranslateTool::package("en", "is"), "apertium-isl-eng");
    EXPECT_EQ(TranslateTool::package("ca", "es"), "apertium-spa-cat");
    EXPECT_EQ(TranslateTool::package("ja", "en"), std::nullopt);
    EXPECT_EQ(TranslateTool::package("../x", "en"), std::nullopt);
}

TEST(LanguageTool, RealRunsOnGeneratedText) {
    auto run = [](const std::string& mode, const std::string& text) {
        return runText("language", mode, ToolInput::makeText(text));
    };
    EXPECT_EQ(run("detect", "Das ist ein kleiner Test.").find("German (de)"), 8u);
    EXPECT_EQ(run("pos", "The dogs ran."), "The\tDeterminer\ndogs\tNoun\nran\tVerb");
    EXPECT_EQ(run("lemma", "The dogs ran."), "the dog run");
    EXPECT_EQ(run("lemma", "I think we know she runs."), "I think we know she run");
    // "I" is the pronoun wherever it stands, and the numeral one only after a name.
    const std::string can = run("pos", "I think I can.");
    EXPECT_EQ(can.rfind("I\tPronoun\nthink\tVerb\nI\tPronoun\n", 0), 0u) << can;
    EXPECT_EQ(run("lemma", "I think I can."), "I think I can");
    const std::string king = run("pos", "Yesterday I read about Henry I of England.");
    EXPECT_EQ(king.rfind("Yesterday\tAdverb\nI\tPronoun\n", 0), 0u) << king;
    EXPECT_NE(king.find("Henry\tNoun\nI\tNumber\n"), std::string::npos) << king;
    EXPECT_EQ(run("lemma", "Ella me lo dio y nosotros fuimos a la casa."),
              "Ella me lo dar y nosotros ser a el casa");
    EXPECT_EQ(run("keywords", "The old dogs ran home. Dogs have homes."), "dog, home, old, run");
    // Russian's tagger data crash the tagger: the analyser's first reading stands in for it.
    const std::string russian =
        "\u042f \u0437\u043d\u0430\u044e, \u0447\u0442\u043e "
        "\u043e\u043d\u0430 \u0447\u0438\u0442\u0430\u0435\u0442 "
        "\u043a\u043d\u0438\u0433\u0443.";
    ASSERT_EQ(language::dominant(russian), "ru");
    const std::string lemmas = run("lemma", russian);
    EXPECT_EQ(lemmas.rfind("\u044f \u0437\u043d\u0430\u0442\u044c ", 0), 0u) << lemmas;
    const std::string classes = run("pos", russian);
    EXPECT_EQ(classes.rfind("\u042f\tPronoun\n\u0437\u043d\u0430\u044e\tVerb\n", 0), 0u) << classes;
    EXPECT_EQ(run("pos", "Los perros corren."), "Los\tDeterminer\nperros\tNoun\ncorren\tVerb");
    // A language without an analyser: the words with "?", and the words as their own lemmas.
    EXPECT_EQ(run("pos", "Das ist ein kleiner Test."),
              "Das\t?\nist\t?\nein\t?\nkleiner\t?\nTest\t?");
    // A run too long to be a word is left unanalysed; the words around it keep their classes.
    EXPECT_EQ(run("pos", "The dogs ran. " + std::string(70, 'x') + " Big houses."),
              "The\tDeterminer\ndogs\tNoun\nran\tVerb\n" + std::string(70, 'x') +
                  "\t?\nBig\tAdjective\nhouses\tNoun");
    // Characters the stream format reserves reach the analyser as text.
    EXPECT_EQ(run("lemma", "The [dogs] ^ran$ \\ / @home"), "the dog run home");
    EXPECT_EQ(run("sentences", "  Hello there.  Mr. Smith is here!\n\nAnd then?  "),
              "Hello there.\nMr. Smith is here!\nAnd then?");
    EXPECT_EQ(run("undeclared", "One. Two."), "One.\nTwo.");
    for (const auto& mode :
         {"detect", "sentiment", "entities", "pos", "lemma", "keywords", "sentences"})
        EXPECT_EQ(run(mode, " \n\t\u2028 "), "") << mode;
    EXPECT_EQ(run("sentiment", "I love it."), "Positive (+0.64 on \u22121\u2026+1)");
    EXPECT_EQ(errorKind([&] { run("entities", "Das ist ein kleiner Test mit Berlin."); }),
              ToolError::Kind::unavailable);
    EXPECT_EQ(errorKind([&] { run("pos", std::string((1 << 20) + 1, 'a')); }),
              ToolError::Kind::invalidInput);
}

// cld2 wants more text than a short sentence: its best guess is taken when the sentence plainly
// holds that language's small words; names, single words and letters still tell nothing.
TEST(LanguageTool, ShortSentencesAreToldAndAmbiguousTextIsNot) {
    auto detect = [](const std::string& text) {
        return runText("language", "detect", ToolInput::makeText(text));
    };
    const std::pair<const char*, const char*> told[] = {
        {"Je mange une pomme verte.", "French (fr)"},
        {"Le chat dort.", "French (fr)"},
        {"Tengo un gato negro.", "Spanish (es)"},
        {"Dov\u2019\u00e8 la stazione?", "Italian (it)"},
        {"\u042f \u0447\u0438\u0442\u0430\u044e \u043a\u043d\u0438\u0433\u0443.", "Russian (ru)"},
        {"Ona czyta ksi\u0105\u017ck\u0119.", "Polish (pl)"},
        {"She is tall.", "English (en)"},
    };
    for (const auto& [text, language] : told) {
        const std::string report = detect(text);
        EXPECT_EQ(report.size() > 8 ? report.substr(8) : report, language) << text;
        EXPECT_TRUE(language::dominant(text)) << text;
    }
    for (const char* text : {"Hotel Taxi Restaurant", "lorem ipsum dolor", "no no no", "a b c",
                             "OK", "x", "12345", "mama papa", "Ciao amici!"}) {
        EXPECT_EQ(detect(text), "") << text;
        EXPECT_EQ(language::dominant(text), std::nullopt) << text;
    }
}

TEST(TranslateTool, RealRunsThroughApertium) {
    auto translate = [](const std::string& text, const std::string& to = "") {
        Params p;
        if (!to.empty()) p.set("to", to);
        return runText("translate", "translate", ToolInput::makeText(text), p);
    };
    EXPECT_EQ(translate("\n\nGood morning, my friends.\n\n", "es"), "Buenos días, mis amigos.");
    // Already in the target language: the trimmed text, untranslated.
    EXPECT_EQ(translate("\n  This is English, plainly written.  \n"),
              "This is English, plainly written.");
    EXPECT_EQ(errorMessage([&] { translate(" \n ", "es"); }), "Paste text to translate.");
    EXPECT_EQ(errorMessage([&] { translate("x", "es"); }),
              "Couldn\u2019t tell what language that is.");
    EXPECT_EQ(
        errorMessage([&] { translate("Das ist ein kleiner Test für die Übersetzung.", "ja"); }),
        "Apertium doesn\u2019t support that language pair.");
    EXPECT_EQ(errorMessage([&] { translate("Þetta er íslenskur texti sem ég skrifaði í gær."); }),
              "Download the Icelandic and English languages with apt (apertium-isl-eng).");
    // A target that is no language reaches no program and no path.
    EXPECT_EQ(errorKind([&] { translate("Good morning, my friends.", "../../bin/sh"); }),
              ToolError::Kind::unavailable);
}

}  // namespace
