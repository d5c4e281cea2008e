// Transcription: cue grouping, timestamps and the four outputs by the tables of edge cases, then
// real runs on speech made by espeak-ng (a WAV file and an MP4 holding it), with the runs that
// must write nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stop_token>

#include "CaseTable.hpp"
#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Runner.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

using W = TranscribeTool::Word;
using S = TranscribeTool::Seg;

// Checks transcription at two levels. The table tests hand made-up words to the tool's static
// functions for cues, timestamps, output text and locales, so they need no audio. The run tests
// create their sound files once for the suite, send them through the registered tool and judge
// what comes back by how many words of the known sentence it holds, since recognition need not be
// perfect. Sources lie in a shared directory and results in one per test, which lets a test check
// that nothing was written.
TEST(TranscribeText, CuesBreakAtSentencesSixSecondsAndLength) {
    struct Case {
        std::string name;
        // A word is text, start and duration, a cue is start, end and text. "two." at 0.5 lasting
        // 0.5 therefore ends its cue at 1.0, and the next cue starts with its own first word at
        // 1.2.
        std::vector<W> words;
        std::vector<S> cues;
    };
    // Two of these joined by a space make 81 characters. "xy" brings the count to 83 before its
    // own joining space and still fits; "xyz" brings it to 84 and opens a new cue.
    const std::string forty(40, 'a');
    // The six seconds run from the cue's start to the new word's end: 4 + 1.99 = 5.99 stays, 5 + 1
    // = 6 does not. A cue may start before the previous one ends, as "c" does. No words give no
    // cues.
    const std::vector<Case> cases = {
        {"a full stop ends a cue",
         {{"One", 0.0, 0.4}, {"two.", 0.5, 0.5}, {"Three", 1.2, 0.3}},
         {{0.0, 1.0, "One two."}, {1.2, 1.5, "Three"}}},
        {"questions and exclamations too",
         {{"Why?", 0, 1}, {"Yes!", 1, 1}, {"ok", 2, 1}},
         {{0, 1, "Why?"}, {1, 2, "Yes!"}, {2, 3, "ok"}}},
        {"a word ending 6 s after the start opens a new cue",
         {{"a", 0, 1}, {"b", 4, 1.99}, {"c", 5, 1}},
         {{0, 5.99, "a b"}, {5, 6, "c"}}},
        {"83 characters fit, 84 do not",
         {{forty, 0, 0.25}, {forty, 0.25, 0.25}, {"xy", 0.5, 0.25}, {"z", 0.75, 0.25}},
         {{0, 0.75, forty + " " + forty + " xy"}, {0.75, 1, "z"}}},
        {"84 do not",
         {{forty, 0, 0.25}, {forty, 0.25, 0.25}, {"xyz", 0.5, 0.25}},
         {{0, 0.5, forty + " " + forty}, {0.5, 0.75, "xyz"}}},
        {"characters, not bytes",
         {{std::string(41, 'a'), 0, 0.1},
          {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
           "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
           "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
           "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
           "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
           0.1, 0.1}},
         {{0, 0.2,
           std::string(41, 'a') + " " +
               "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
               "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
               "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
               "\u00e9\u00e9\u00e9"}}},
        {"no words", {}, {}},
    };
    forEachCase(cases, &Case::name,
                [](const Case& c) { EXPECT_EQ(TranscribeTool::segments(c.words), c.cues); });
}

TEST(TranscribeText, TimestampsAndOutputs) {
    struct Stamp {
        double seconds;
        std::string srt, vtt;
    };
    // Times are rounded to the millisecond before they are split into fields, so 59.9996 carries
    // into the minute instead of showing 60 seconds. Hours aren't limited to two digits: 360000 s
    // is 100 hours.
    const std::vector<Stamp> stamps = {
        {0, "00:00:00,000", "00:00:00.000"},       {1.25, "00:00:01,250", "00:00:01.250"},
        {3725.06, "01:02:05,060", "01:02:05.060"}, {0.0005, "00:00:00,001", "00:00:00.001"},
        {59.9996, "00:01:00,000", "00:01:00.000"}, {360000, "100:00:00,000", "100:00:00.000"}};
    forEachCase(stamps, &Stamp::seconds, [](const Stamp& s) {
        EXPECT_EQ(TranscribeTool::ts(s.seconds, ","), s.srt);
        EXPECT_EQ(TranscribeTool::ts(s.seconds, "."), s.vtt);
    });

    // A pause of exactly 1.5 s is a space, a longer one a blank line.
    const std::vector<W> words = {{"Hello", 1.25, 0.5},
                                  {"there.", 1.75, 1.75},
                                  {"Next", 5.0, 0.5},
                                  {"line", 7.01, 0.5},
                                  {"late", 3725.06, 1}};
    // "there." ends at 3.5 and "Next" starts at 5.0, a pause of exactly 1.5. "Next" ends at 5.5
    // and "line" starts at 7.01, a pause of 1.51.
    EXPECT_EQ(TranscribeTool::output(words, "text"), "Hello there. Next\n\nline\n\nlate");
    // An unknown mode gives the same result as plain text.
    EXPECT_EQ(TranscribeTool::output(words, "other"), "Hello there. Next\n\nline\n\nlate");
    // Tenths are cut, not rounded: 3725.06 shows 05.0. Hours appear once there are any. Pauses
    // don't split cues, so "Next line" stays together although the plain text breaks there.
    EXPECT_EQ(TranscribeTool::output(words, "timed"),
              "[0:01.2] Hello there.\n[0:05.0] Next line\n[1:02:05.0] late");
    EXPECT_EQ(TranscribeTool::output(words, "srt"),
              "1\n00:00:01,250 --> 00:00:03,500\nHello there.\n\n"
              "2\n00:00:05,000 --> 00:00:07,510\nNext line\n\n"
              "3\n01:02:05,060 --> 01:02:06,060\nlate\n");
    // Same cues as in SRT, but with a header, dots in the times and no cue numbers.
    EXPECT_EQ(TranscribeTool::output(words, "vtt"),
              "WEBVTT\n\n00:00:01.250 --> 00:00:03.500\nHello there.\n\n"
              "00:00:05.000 --> 00:00:07.510\nNext line\n\n"
              "01:02:05.060 --> 01:02:06.060\nlate\n");

    struct Locale {
        std::string value;
        bool recognized;
    };
    // Surrounding blanks, letter case and underscore for hyphen don't matter, and a blank value is
    // accepted. The rest must match as a whole: "en-GB" fails although it starts with "en".
    const std::vector<Locale> locales = {{"", true},       {" \t", true},     {"en", true},
                                         {"en-US", true},  {" en_us ", true}, {"en-GB", false},
                                         {"fr-FR", false}, {"auto", false},   {"../en", false}};
    forEachCase(locales, &Locale::value, [](const Locale& l) {
        EXPECT_EQ(TranscribeTool::recognizes(l.value), l.recognized);
    });
}

class TranscribeRun : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, as starting these programs for each test would be
    // slow. The speech WAV has to come first, because the MP4 and the CAF are made from it.
    static void SetUpTestSuite() {
        // Slow, plain US speech: what the small English model hears best.
        const ProgramRun speak = runProgram(
            "/usr/bin/espeak-ng",
            {"-v", "en-us", "-s", "120", "-w", (shared_ / "speech.wav").string(), kSentence});
        ASSERT_EQ(speak.code, 0) << speak.err;
        // -shortest ends the file with its shorter stream, and the picture lasts 4 s. Speech
        // beyond that is cut off, so a longer sentence needs a longer picture.
        const ProgramRun mp4 = runProgram(
            "/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=160x120:d=4",
                                "-i", (shared_ / "speech.wav").string(), "-shortest", "-c:v",
                                "libx264", "-c:a", "aac", (shared_ / "speech.mp4").string()});
        ASSERT_EQ(mp4.code, 0) << mp4.err;
        // The silent source has no end of its own; -t 2 is what stops it.
        const ProgramRun silent = runProgram(
            "/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono",
                                "-t", "2", (shared_ / "silent.wav").string()});
        ASSERT_EQ(silent.code, 0) << silent.err;
        const ProgramRun caf =
            runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", (shared_ / "speech.wav").string(),
                                           "-c:a", "pcm_s16be", (shared_ / "speech.caf").string()});
        ASSERT_EQ(caf.code, 0) << caf.err;
    }

    // The default stop token can never be triggered, so a run ends early only when a test passes
    // its own. Progress values of several runs in one test collect in the same list.
    ToolResult run(const std::vector<Path>& files, const std::string& mode, Params params = {},
                   std::stop_token stop = {}) {
        const Tool* tool = ToolRegistry::tool("transcribe");
        ToolContext context;
        context.outputDirectory = out_.path();
        context.stop = stop;
        context.progress = [this](double f) { progress_.push_back(f); };
        return tool->perform(ToolInput::makeFiles(files), mode, tool->mergedParams(params),
                             context);
    }
    // How many of the sentence's words were heard, in any order.
    static std::size_t heard(const std::string& text) {
        // Words are split at white space and must match exactly, so "We" or "afternoon." would not
        // count. Cue numbers and times in subtitles match none of the wanted words and don't raise
        // the count.
        std::set<std::string> got;
        std::istringstream in(text);
        for (std::string w; in >> w;) got.insert(w);
        std::size_t n = 0;
        std::istringstream want(kWords);
        for (std::string w; want >> w;) n += got.count(w);
        return n;
    }
    // A file that can't be opened reads as an empty string, which then fails the checks on its
    // content.
    static std::string read(const Path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static constexpr const char* kSentence = "We will go to the park this afternoon.";
    // The eight words of kSentence in lower case and without the full stop, the form heard()
    // compares. Both constants must change together.
    static constexpr const char* kWords = "we will go to the park this afternoon";
    // One directory for the whole suite, for sources only; results go to out_, which is new for
    // each test.
    static inline ScratchDir shared_;
    ScratchDir out_;
    std::vector<double> progress_;
};

TEST_F(TranscribeRun, AudioAndVideoBecomeTextAndSubtitles) {
    const std::string text = run({shared_ / "speech.wav"}, "text").text();
    EXPECT_GE(heard(text), 4u) << text;
    ASSERT_FALSE(progress_.empty());
    // Even after a complete run the last reported value stays below 1.
    EXPECT_LE(progress_.back(), 0.99);

    // Of two inputs the silent one adds neither a file nor an error, so one result is expected.
    const ToolResult srt = run({shared_ / "speech.wav", shared_ / "silent.wav"}, "srt");
    ASSERT_EQ(srt.files().size(), 1u);
    EXPECT_EQ(srt.files().front(), out_ / "speech-subtitles.srt");
    const std::string subtitles = read(srt.files().front());
    EXPECT_EQ(subtitles.substr(0, 2), "1\n") << subtitles;
    // Matches a cue that ends within the first ten seconds.
    EXPECT_NE(subtitles.find(" --> 00:00:0"), std::string::npos) << subtitles;
    EXPECT_GE(heard(subtitles), 4u) << subtitles;
    // A second run never replaces the first file.
    EXPECT_EQ(run({shared_ / "speech.wav"}, "srt").files().front(),
              out_ / "speech-subtitles 2.srt");

    const ToolResult vtt = run({shared_ / "speech.mp4"}, "vtt");
    const std::string web = read(vtt.files().front());
    // No number is added here: the earlier results share the stem but end in .srt.
    EXPECT_EQ(vtt.files().front(), out_ / "speech-subtitles.vtt");
    EXPECT_EQ(web.substr(0, 8), "WEBVTT\n\n");
    EXPECT_GE(heard(web), 4u) << web;
}

// Core Audio files are audio like WAV: taken by the runner that the command line and the windows
// share, and heard.
TEST_F(TranscribeRun, CafAudioIsTaken) {
    const Path caf = shared_ / "speech.caf";
    EXPECT_TRUE(ToolRegistry::tool("transcribe")->accepts(caf));
    EXPECT_TRUE(ToolRegistry::tool("audio")->accepts(caf));
    headless::Request request = headless::Request::fromCommand("transcribe.text");
    request.files = {caf};
    // This goes through the headless runner instead of the fixture's run(), whose name the local
    // variable hides. Text mode returns its result directly, so the test reads no file.
    const auto run = headless::run(request);
    EXPECT_GE(heard(run.result.text()), 4u) << run.result.text();
}

TEST_F(TranscribeRun, FailuresAndSilenceWriteNothing) {
    // Silence is an ordinary result with a message, not an error, even in a mode that otherwise
    // writes a file.
    EXPECT_EQ(run({shared_ / "silent.wav"}, "srt").text(), "No speech found.");
    EXPECT_EQ(errorMessage([&] { run({}, "text"); }), "Add an audio or video file.");
    Params french;
    french.set("locale", "fr-FR");
    EXPECT_EQ(errorMessage([&] { run({shared_ / "speech.wav"}, "text", french); }),
              "Speech recognition isn\u2019t available for that language.");
    // The name passes for audio but the content can't be decoded, so the failure comes from
    // reading the sound.
    const Path notSound = out_.write("notes.wav", "not a sound");
    EXPECT_EQ(errorMessage([&] { run({notSound}, "srt"); }),
              "This file can\u2019t be exported with that setting.");
    // The bad input was written to the output directory, so it must go before the final check that
    // the directory is empty.
    std::filesystem::remove(notSound);
    // Cancelled: the decoding loop stops and nothing is written.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(run({shared_ / "speech.wav"}, "srt", {}, cancelled.get_token()), Cancelled);
    // Covers every run above: silence, no input, refused locale, unreadable sound and
    // cancellation.
    EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

}  // namespace
