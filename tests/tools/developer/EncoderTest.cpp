/*
 * Checks the Encoder's Base64, hex, percent, HTML entity and ROT13 modes along two paths that must
 * agree. The first passes a whole string to run; the second reads a stream in pieces, through
 * test::outcome or runStream, and is compared with the first. Fixed tables pin outputs and error
 * messages, round trips tie each encoder to its decoder, and large generated texts push the stream
 * path past a single block.
 */
#include <gtest/gtest.h>

#include "CaseTable.hpp"
#include "TestStreams.hpp"
#include "tools/developer/Encoder.hpp"

using namespace quorvant;
using quorvant::testing::forEachCase;
using quorvant::testing::modeAndInput;

namespace {

struct Case {
    const char* mode;
    std::string input;
    std::string output;
};

TEST(EncoderTest, ConvertsTheWorkedExamples) {
    // Percent encoding keeps letters such as é and 日 but escapes “/” and “!”, and decoding reads
    // “+” as a space. Entity decoding is strict: it needs the semicolon and lower case, and leaves
    // numbers that are no character as typed, among them 4294967296, which is 2^32 and would wrap
    // to 0 in 32 bits. Base64 decoding takes the URL alphabet without padding: “w7w-” gives C3 BC
    // 3E and “Pw” gives 3F, together “ü>?”.
    const Case cases[] = {
        {"urle", "a b&c/é", "a%20b%26c%2Fé"},
        {"urle", "-._~ 日本", "-._~%20日本"},
        {"urle", "e\xCC\x81!", "e\xCC\x81%21"},
        {"urld", "a+b%20c", "a b c"},
        {"urld", "%E6%97%A5", "日"},
        {"hexe", "é", "c3a9"},
        {"hexe", "Hi", "4869"},
        {"hexd", "48 65:6C 6c 6f", "Hello"},
        {"hexd", "x48\n69", "Hi"},
        {"hexd", "\uFF14\uFF11", "A"},
        {"htmle", "<b class=\"x\">A & B's</b>",
         "&lt;b class=&quot;x&quot;&gt;A &amp; B&#39;s&lt;/b&gt;"},
        {"htmld", "&#65;&#x42;&amp;&foo;&#xD800;&copy", "AB&&foo;&#xD800;&copy"},
        {"htmld", "&#X41; &AMP; &#x110000; &#4294967296; &#x41;",
         "&#X41; &AMP; &#x110000; &#4294967296; A"},
        {"htmld", "&nbsp;&hellip;&mdash;&ndash;&reg;&apos;&quot;&lt;&gt;", "\u00A0…—–®'\"<>"},
        {"rot13", "Hello, Wörld", "Uryyb, Jöeyq"},
        {"b64e", "hi", "aGk="},
        {"b64e", "Hello", "SGVsbG8="},
        {"b64d", " SGVs\nbG8 ", "Hello"},
        {"b64d", "SGVsbG8", "Hello"},
        {"b64d", "w7w-Pw", "ü>?"},
    };
    Encoder encoder;
    forEachCase(cases, modeAndInput,
                [&](const Case& c) { EXPECT_EQ(encoder.run(c.input, c.mode), c.output); });
    // Two groups of four characters, each giving the three UTF-8 bytes of one character, so no
    // padding is needed.
    EXPECT_EQ(encoder.run("5pel5pys", "b64d"), "日本");
}

TEST(EncoderTest, EmptyInputGivesEmptyOutputInEveryMode) {
    Encoder encoder;
    // The loop asks the tool for its modes, so a mode added later is covered without a change
    // here.
    for (const auto& mode : encoder.modes()) EXPECT_EQ(encoder.run("", mode.id), "") << mode.id;
}

TEST(EncoderTest, ReportsBadInput) {
    // A fifth Base64 character carries only 6 bits, too few for a byte. “//4=” is sound Base64 but
    // decodes to FF FE, which UTF-8 never contains, hence the other message. In “0x41” the x is
    // skipped like a separator, which leaves the three digits 0, 4 and 1. “%FF” is well formed,
    // yet shares the message for broken escapes because its byte is not text.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"b64d", "abcde"}, "Input isn’t valid Base64."},
        {{"b64d", "ab=c"}, "Input isn’t valid Base64."},
        {{"b64d", "a*bc"}, "Input isn’t valid Base64."},
        {{"b64d", "//4="}, "Decoded bytes aren’t UTF-8 text."},
        {{"urld", "%E0%A4%A"}, "Input has malformed percent escapes."},
        {{"urld", "100%"}, "Input has malformed percent escapes."},
        {{"urld", "%FF"}, "Input has malformed percent escapes."},
        {{"hexd", "0x41"}, "Hex needs an even number of digits."},
        {{"hexd", "ff"}, "Decoded bytes aren’t UTF-8 text."},
    };
    Encoder encoder;
    for (const auto& [input, message] : cases) {
        try {
            encoder.run(input.second, input.first);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << input.first << " " << input.second;
        } catch (const ToolError& e) {
            EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
            EXPECT_STREQ(e.what(), message) << input.first << " " << input.second;
        }
    }
    try {
        // Mode ids are matched with their case, so the capital form of a real mode is unknown.
        encoder.run("x", "B64E");
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_STREQ(e.what(), "Unknown mode “B64E”.");
    }
}

TEST(EncoderTest, RoundTrips) {
    Encoder encoder;
    for (std::string text :
         {"<a href='x'>Tom & \"Jerry\"</a>", "Hello, Wörld", "日本語 text é", ""}) {
        EXPECT_EQ(encoder.run(encoder.run(text, "htmle"), "htmld"), text);
        // ROT13 is its own inverse, since two shifts of 13 make the full 26 letters; the other
        // pairs need a separate decoding mode.
        EXPECT_EQ(encoder.run(encoder.run(text, "rot13"), "rot13"), text);
        EXPECT_EQ(encoder.run(encoder.run(text, "b64e"), "b64d"), text);
        EXPECT_EQ(encoder.run(encoder.run(text, "urle"), "urld"), text);
        EXPECT_EQ(encoder.run(encoder.run(text, "hexe"), "hexd"), text);
    }
}

// The Base64 and hex modes read standard input in pieces; wherever a piece ends (inside a group
// of four, a character, a digit and the mark on it), the result is the one for the whole text.
TEST(EncoderTest, ReadingInPiecesGivesTheWholeTextsResult) {
    const std::pair<const char*, std::string> cases[] = {
        {"b64d", "SGVsbG8sIFfDtnJsZA=="},
        {"b64d", " SGVs\r\nbG8\u00A0V29y\u2003bGQ\u3000"},  // white space of every width
        {"b64d", "w7w-Pw"},
        {"b64d", "SGVsbG8"},
        {"b64d", "SGVsbA="},
        {"b64d", "SGVsbA= ="},
        {"b64d", "SGVsbA==\n\n"},
        {"b64d", "abcde"},
        {"b64d", "SG==SG=="},
        {"b64d", "SGVsbG8==="},
        {"b64d", "=="},
        {"b64d", "SGVsé"},
        {"b64d", "//4"},
        {"b64d", "//4=SGVs"},  // bad Base64 wins over bad UTF-8 found earlier
        {"hexd", "48 65:6C 6c 6f"},
        {"hexd", "4\u03018\u0301656c6c6f"},  // a marked digit is no digit
        {"hexd", "48656c6c6f\u0301f"},
        {"hexd", "\uFF14\uFF18\uFF16\uFF19"},
        {"hexd", "0x41"},
        {"hexd", "fffe"},
        {"hexd", "ff4"},  // the odd count is reported before the bad bytes
        {"b64e", "Hello, Wörld"},
        {"b64e", "ab"},
        {"hexe", "é日"},
    };
    Encoder encoder;
    for (const auto& [mode, input] : cases) {
        // Many rows are bad input, so the outcome compared here stands for a failure as well as
        // for an output.
        const std::string whole = test::outcome(encoder, input, mode);
        // A size of 3 ends at characters 3, 6, 9 and 12, which covers every position in a group of
        // four; the odd sizes also split pairs of hex digits.
        for (std::size_t piece : {1, 2, 3, 5, 7}) {
            EXPECT_EQ(test::outcome(encoder, input, mode, piece), whole)
                << mode << " " << input << " in pieces of " << piece;
        }
    }
    // Longer than one block of the reader, broken into lines the way Base64 usually is.
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + " é\n";
    std::string wrapped;
    const std::string encoded = encoder.run(text, "b64e");
    // Lines of 76 characters hold 19 whole groups; the last one may be shorter, as substr stops at
    // the end of the text.
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        wrapped += encoded.substr(at, 76) + "\n";
    // 4093 leaves a remainder of 1 when divided by 2, 3 or 4, so the piece ends drift through byte
    // triples, Base64 groups and hex pairs.
    EXPECT_EQ(test::outcome(encoder, text, "b64e", 4093), encoded);
    EXPECT_EQ(test::outcome(encoder, wrapped, "b64d", 4093), text);
    EXPECT_EQ(test::outcome(encoder, encoder.run(text, "hexe"), "hexd", 4093), text);
}

// A stream that says how big it is, rightly or not: a file can change while it is read.
class HintedStream : public test::PieceStream {
  public:
    HintedStream(std::string_view text, std::size_t piece, std::size_t hint)
        : PieceStream(text, piece), hint_(hint) {}
    // Only the claimed size changes; reading is inherited, so the bytes delivered don't depend on
    // the hint.
    std::size_t sizeHint() const override { return hint_; }

  private:
    std::size_t hint_;
};

TEST(EncoderTest, EncodingWritesTheSameWhateverSizeTheInputClaims) {
    Encoder encoder;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + " é\n";
    for (std::string mode : {"b64e", "hexe"}) {
        const std::string whole = encoder.run(text, mode);
        // The claims are exact, far too small, a third and double. Whatever is prepared from the
        // hint, the output must follow the bytes that are really read.
        for (std::size_t hint : {text.size(), std::size_t{1}, text.size() / 3, text.size() * 2}) {
            // The text is about 1.39 million bytes, so even the larger piece of 1,048,576 can't
            // hold it all.
            for (std::size_t piece : {std::size_t{4093}, std::size_t{1} << 20}) {
                HintedStream stream(text, piece, hint);
                // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of more
                // than a megabyte.
                EXPECT_TRUE(encoder.runStream(stream, mode, encoder.defaultParams()) == whole)
                    << mode << " with a hint of " << hint << " in pieces of " << piece;
            }
        }
        // Two bytes, read one at a time, fall short of a Base64 triple, so this takes the padded
        // ending: “YWI=”.
        HintedStream tiny("ab", 1, 2);
        EXPECT_EQ(encoder.runStream(tiny, mode, encoder.defaultParams()), encoder.run("ab", mode));
    }
}

TEST(EncoderTest, EscapesMarkupBytesEvenWithMarksOnThem) {
    // "<" with a combining long solidus must not reach markup unescaped.
    EXPECT_EQ(Encoder::encodeEntities("<\xCC\xB8"), "&lt;\xCC\xB8");
}

TEST(EncoderTest, Declaration) {
    Encoder encoder;
    EXPECT_EQ(encoder.id(), "encode");
    EXPECT_TRUE(encoder.modeTitlesStandalone());
    // A mode's title stands alone as a command's; what each mode does is checked above.
    for (const auto& [mode, title] : std::vector<std::pair<std::string, std::string>>{
             {"b64e", "Base64 encode"}, {"htmld", "HTML entities decode"}, {"rot13", "ROT13"}})
        for (const ToolMode& declared : encoder.modes())
            if (declared.id == mode) {
                EXPECT_EQ((Command{&encoder, declared}).title(), title);
            }
}

}  // namespace
