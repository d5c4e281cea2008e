/*
 * Runs the case converter over tables of mode, input and expected output, and tests its word
 * splitter directly. The joined styles such as snake and camel build on that splitter, while modes
 * such as lower, title and inverse keep the text's own spacing and punctuation. A separate test
 * feeds upper and lower in pieces of several sizes and expects the same result as for the whole
 * text.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestStreams.hpp"
#include "tools/text/CaseConverter.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

struct Case {
    const char* mode;
    std::string input;
    std::string output;
};

}  // namespace

TEST(CaseConverterTest, EveryModeOnTheSampleSentence) {
    const std::string input = "the quick brownFox, XMLParser mp3 of the web. ok";
    // The joined styles drop punctuation and split "mp3" into "mp" and "3", which camel and pascal
    // put together again. Alternating counts letters only: spaces and the digit in "Mp3 Of" don't
    // use up a turn.
    const Case cases[] = {
        {"lower", input, "the quick brownfox, xmlparser mp3 of the web. ok"},
        {"upper", input, "THE QUICK BROWNFOX, XMLPARSER MP3 OF THE WEB. OK"},
        {"title", input, "The Quick Brownfox, Xmlparser Mp3 of the Web. Ok"},
        {"sentence", input, "The quick brownfox, xmlparser mp3 of the web. Ok"},
        {"camel", input, "theQuickBrownFoxXmlParserMp3OfTheWebOk"},
        {"pascal", input, "TheQuickBrownFoxXmlParserMp3OfTheWebOk"},
        {"snake", input, "the_quick_brown_fox_xml_parser_mp_3_of_the_web_ok"},
        {"constant", input, "THE_QUICK_BROWN_FOX_XML_PARSER_MP_3_OF_THE_WEB_OK"},
        {"kebab", input, "the-quick-brown-fox-xml-parser-mp-3-of-the-web-ok"},
        {"train", input, "The-Quick-Brown-Fox-Xml-Parser-Mp-3-Of-The-Web-Ok"},
        {"dot", input, "the.quick.brown.fox.xml.parser.mp.3.of.the.web.ok"},
        {"path", input, "the/quick/brown/fox/xml/parser/mp/3/of/the/web/ok"},
        {"alternating", input, "tHe QuIcK bRoWnFoX, xMlPaRsEr Mp3 Of ThE wEb. Ok"},
        {"inverse", input, "THE QUICK BROWNfOX, xmlpARSER MP3 OF THE WEB. OK"},
    };
    CaseConverter tool;
    forEachCase(cases, &Case::mode,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, Params{}), c.output); });
}

TEST(CaseConverterTest, EdgeCases) {
    // Joined styles give nothing when there are no words; the others return the punctuation as it
    // is. In sentence mode a digit doesn't use up the capital ("3 Apples"), and a lone line feed
    // starts a sentence while CR LF doesn't. One ß becomes SS, so output can be longer than input.
    // A combining accent stays with its letter when words are split.
    const Case cases[] = {
        {"camel", "--, !!", ""},
        {"path", "--, !!", ""},
        {"lower", "--, !!", "--, !!"},
        {"alternating", "--, !!", "--, !!"},
        {"inverse", "--, !!", "--, !!"},
        {"snake", "file2Name", "file_2_name"},
        {"camel", "mp3Player", "mp3Player"},
        {"snake", "mp3Player", "mp_3_player"},
        {"camel", "HELLO", "hello"},
        {"title", "war  AND peace", "War  and Peace"},
        {"title", "of mice", "Of Mice"},
        {"title", " of mice", " Of Mice"},
        {"title", "(the web.", "(the Web."},
        {"title", "iPhone", "Iphone"},
        {"sentence", "ok. 3 apples", "Ok. 3 Apples"},
        {"sentence", "one\r\ntwo\nthree", "One\r\ntwo\nThree"},
        {"alternating", "a b", "a B"},
        {"upper", "stra\u00DFe", "STRASSE"},
        {"inverse", "\u00DF", "SS"},
        {"alternating", "\u00DF\u00DF", "\u00DFSS"},
        {"pascal", "\u00E9cole normale", "\u00C9coleNormale"},
        {"kebab", "Cafe\u0301Cre\u0300me", "cafe\u0301-cre\u0300me"},
        {"upper", "e\u0301", "E\u0301"},
    };
    CaseConverter tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, Params{}), c.output); });
    // Asks the tool for its modes, so a newly added one is covered too.
    for (const auto& mode : tool.modes()) EXPECT_EQ(tool.run("", mode.id, Params{}), "") << mode.id;
}

// Title case goes space by space and the joined styles word by word through one result; the
// outputs are those of the whole-text versions, over lines of mixed scripts and marks.
TEST(CaseConverterTest, StreamedStylesOverMixedText) {
    // Title works on pieces between spaces: in "a\nthe b" the line break doesn't end a piece, so
    // "the" stays small. Small words are raised only at the start, and not raised at the end. A
    // capital sigma at the end of a word becomes ς, and İ becomes i with a combining dot. In the
    // joined styles an emoji separates words and is dropped.
    const Case cases[] = {
        {"title", "  the \u00c9LAN of\nTHE war  ", "  The \u00c9lan Of\nthe War  "},
        {"title", "a\nthe b of", "A\nthe B of"},
        {"title", "\u00dfig deal \u00dfig", "SSig Deal SSig"},
        {"title", "\u0301e of the", "\u0301e of the"},
        {"title", "THE OF AND", "The of and"},
        {"title", "e\u0301cole de la VIE", "E\u0301cole De La Vie"},
        {"title", "\U0001F600 the end", "\U0001F600 the End"},
        {"title", "\u01c6ungla and \u01c4", "\u01c4ungla and \u01c4"},
        {"title", "the \u03a3\u039f\u03a6\u039f\u03a3 \u03a3",
         "The \u03a3\u03bf\u03c6\u03bf\u03c2 \u03a3"},
        {"snake", "abc\nZ\u00fcrichStra\u00dfe caf\u00e9R\u00e9sum\u00e9\nfooBar na\u00efveX12",
         "abc_z\u00fcrich_stra\u00dfe_caf\u00e9_r\u00e9sum\u00e9_foo_bar_na\u00efve_x_12"},
        {"camel", "abc\nZ\u00fcrichStra\u00dfe caf\u00e9R\u00e9sum\u00e9\nfooBar na\u00efveX12",
         "abcZ\u00fcrichStra\u00dfeCaf\u00e9R\u00e9sum\u00e9FooBarNa\u00efveX12"},
        {"train", "\u00e9cole\u0301 NORMALE sup\u00c9rieure \U0001F600x",
         "\u00c9cole\u0301-Normale-Sup-\u00c9rieure-X"},
        {"path", "\u0130stanbul \u01c6ungla \u00dfIG", "i\u0307stanbul/\u01c6ungla/\u00df/ig"},
    };
    CaseConverter tool;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(tool.run(c.input, c.mode, Params{}), c.output); });
}

TEST(CaseConverterTest, WordsSplitAtCaseAndDigitChanges) {
    using V = std::vector<std::string>;
    // In a run of capitals followed by a small letter, the last capital belongs to the next word:
    // "ABCd" gives "AB" and "Cd". Capitals with nothing after them stay together.
    const std::pair<std::string, V> cases[] = {
        {"the quick brownFox, XMLParser mp3 of the web. ok",
         {"the", "quick", "brown", "Fox", "XML", "Parser", "mp", "3", "of", "the", "web", "ok"}},
        {"HTTPServer", {"HTTP", "Server"}},
        {"HTTPS", {"HTTPS"}},
        {"ABCd", {"AB", "Cd"}},
        {"file2Name", {"file", "2", "Name"}},
        {"3Player", {"3", "Player"}},
        {"\u00BD cup", {"\u00BD", "cup"}},  // vulgar fractions are numbers
        {"", {}},
        {"  --  ", {}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(CaseConverter::words(text), words) << text;
}

// lowercase and UPPERCASE read standard input in pieces; a piece may end inside a character or
// between a capital sigma and what decides its lower-case form.
TEST(CaseConverterTest, MappingInPiecesGivesTheWholeTextsResult) {
    std::string long_;
    // Every third chunk is the non-ASCII line, so plain and special text alternate over several
    // hundred thousand bytes.
    for (int i = 0; i < 40000; ++i)
        long_ += i % 3 ? "Plain ASCII line, Number " : "ΌΣΟΣ Straße İ\n";
    const std::string texts[] = {
        "ΌΣΟΣ ΣΑΣ\nσ Σ.\r\nΣ",
        "Straße ǅ ﬁ İstanbul\n\nDONE",
        "ascii only\nLINES\n",
        std::string(70000, 'A') + "Σ\n",  // a line longer than a piece
        long_,
    };
    CaseConverter tool;
    for (const char* mode : {"upper", "lower"}) {
        for (const auto& text : texts) {
            // The result without a piece size is the yardstick for the runs below.
            const std::string whole = test::outcome(tool, text, mode);
            // A piece of one byte cuts through each multi-byte character; 5 and 4096 move the cuts
            // to other places.
            for (std::size_t piece : {1, 2, 5, 4096}) {
                // Tiny pieces of the very long text would take too many steps; the 70000-letter
                // line stays below the bound and is still read byte by byte.
                if (piece < 4 && text.size() > 100000) continue;
                EXPECT_EQ(test::outcome(tool, text, mode, piece), whole)
                    << mode << " " << text.substr(0, 30) << " in pieces of " << piece;
            }
        }
    }
}

TEST(CaseConverterTest, UnknownModeNamesTheMode) {
    CaseConverter tool;
    try {
        tool.run("x", "shout", Params{});
        // Reached only if the unknown mode is accepted.
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_STREQ(e.what(), "Unknown mode \u201Cshout\u201D.");
    }
}
