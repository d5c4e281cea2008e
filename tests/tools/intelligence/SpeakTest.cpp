// Text to speech: the voice list's order and labels on a made-up inventory, the rate and the
// file name by tables, and real runs through espeak-ng read back as CAF files, with the runs that
// must leave nothing behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <stop_token>

#include "CaseTable.hpp"
#include "IntelligenceFixtures.hpp"
#include "TestSupport.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

using Q = SpeakTool::Quality;

TEST(SpeakVoices, OrderedByQualityThenNameDescending) {
    const std::vector<SpeakTool::Voice> voices = {
        {"a", "Alex", "en-US", Q::standard},  {"z", "Zoe", "en-GB", Q::premium},
        {"f", "Fred", "en-us", Q::enhanced},  {"t", "Thomas", "fr-FR", Q::premium},
        {"m", "Moira", "en-IE", Q::standard}, {"e", "Evan", "en-US", Q::premium},
        {"b", "Bea", "enx", Q::standard},
    };
    const std::vector<ToolMode> options = SpeakTool::voiceOptions(voices, "en");
    std::vector<std::pair<std::string, std::string>> got;
    for (const ToolMode& m : options) got.emplace_back(m.id, m.title);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"", "System default"},
                                                                     {"z", "Zoe (Premium)"},
                                                                     {"e", "Evan (Premium)"},
                                                                     {"f", "Fred (Enhanced)"},
                                                                     {"m", "Moira"},
                                                                     {"b", "Bea"},
                                                                     {"a", "Alex"}}));
    EXPECT_EQ(SpeakTool::voiceOptions(voices, "de").size(), 1u);
    EXPECT_EQ(SpeakTool::voiceOptions({}, "en").front().title, "System default");
    // The installed list is espeak's: English voices under an English locale.
    const std::vector<ToolMode> installed = SpeakTool::voices();
    ASSERT_GT(installed.size(), 1u);
    EXPECT_EQ(installed.front().id, "");
    for (std::size_t i = 2; i < installed.size(); ++i)
        EXPECT_GE(installed[i - 1].title, installed[i].title);
}

TEST(SpeakVoices, RateAndFileName) {
    struct Rate {
        std::string rate;
        float wpm;
    };
    const std::vector<Rate> rates = {{"100", 175}, {"", 175},    {"0", 175},   {"200", 350},
                                     {"20", 87.5}, {"300", 525}, {"abc", 175}, {"1,50", 262.5}};
    forEachCase(rates, &Rate::rate, [](const Rate& r) {
        Params p;
        p.set("rate", r.rate);
        EXPECT_FLOAT_EQ(SpeakTool::wordsPerMinute(p), r.wpm);
    });

    struct Name {
        std::string text, name;
    };
    const std::vector<Name> names = {
        {"Hello there, general.", "hello-there-general"},
        {"one two three four five six seven eight nine ten", "one-two-three-four-five"},
        {"myFavouriteHTTPServer rocks", "my-favourite-http-server-rocks"},
        {"!!! ??? ... --- ***", "speech"},
        // Only the first 40 characters count: the fifth word is cut at the 40th.
        {"aaaaaaaaaa bbbbbbbbbb cccccccccc ddddddd eeeeee",
         "aaaaaaaaaa-bbbbbbbbbb-cccccccccc-ddddddd"},
        {"\u00c9t\u00e9 \u00e0 Paris", "\u00e9t\u00e9-\u00e0-paris"},
    };
    forEachCase(names, &Name::text,
                [](const Name& n) { EXPECT_EQ(SpeakTool::fileName(n.text), n.name); });
}

class SpeakRun : public ::testing::Test {
  protected:
    ToolResult speak(const std::string& text, Params params = {}, std::stop_token stop = {}) {
        const Tool* tool = ToolRegistry::tool("speak");
        ToolContext context;
        context.outputDirectory = dir_.path();
        context.stop = stop;
        return tool->perform(ToolInput::makeText(text), "save", tool->mergedParams(params),
                             context);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string bytes(const Path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    ScratchDir dir_;
};

TEST_F(SpeakRun, WritesCafFilesWithoutOverwriting) {
    const ToolResult first = speak("  Hello there, general.\n");
    ASSERT_EQ(first.files().size(), 1u);
    EXPECT_EQ(first.files().front(), dir_ / "hello-there-general-quorvant.caf");
    const std::string caf = bytes(first.files().front());
    ASSERT_GT(caf.size(), 68u);
    EXPECT_EQ(caf.substr(0, 4), "caff");
    EXPECT_EQ(caf.substr(8, 4), "desc");
    EXPECT_EQ(caf.substr(28, 4), "lpcm");
    EXPECT_EQ(caf.substr(52, 4), "data");
    // The data chunk's size is filled in and the sound lasts over half a second at 22,050 Hz.
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i) size = size << 8 | static_cast<unsigned char>(caf[56 + i]);
    EXPECT_EQ(size, caf.size() - 64);  // the samples and the 4-byte edit count
    EXPECT_GT((caf.size() - 68) / 2, 22050u / 2);
    const ProgramRun probe = runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate", "-of",
                             "csv=p=0", first.files().front().string()});
    EXPECT_EQ(probe.out, "pcm_s16le,22050\n");

    // The same text again gets the counter; a faster rate gives a shorter sound; a voice that
    // is not installed is the default voice, never a path handed to espeak.
    const Path second = speak("Hello there, general.").files().front();
    EXPECT_EQ(second, dir_ / "hello-there-general-quorvant 2.caf");
    Params fast;
    fast.set("rate", "200");
    EXPECT_LT(bytes(speak("Hello there, general.", fast).files().front()).size(), caf.size());
    Params unknown;
    unknown.set("voice", "../../../etc/passwd");
    const std::string plain = bytes(speak("Hello there, general.").files().front());
    // espeak carries a little state from one utterance to the next, so the lengths are compared.
    const std::string odd = bytes(speak("Hello there, general.", unknown).files().front());
    EXPECT_NEAR(static_cast<double>(odd.size()), static_cast<double>(plain.size()),
                plain.size() * 0.02);
    EXPECT_EQ(names().size(), 5u);
}

TEST_F(SpeakRun, FailuresLeaveNothing) {
    EXPECT_EQ(errorMessage([&] { speak(" \n\t "); }), "Type something to speak.");
    EXPECT_EQ(errorMessage([&] { speak(std::string(1'000'001, 'a')); }),
              "Text to speak can be at most 1,000,000 characters.");

    // Cancelled: espeak is stopped at its next buffer and the half-written file removed.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(speak("A long text that would take a while to say.", {}, cancelled.get_token()),
                 Cancelled);
    EXPECT_EQ(names(), std::vector<std::string>{});

    // A folder that cannot be written fails the run instead of losing the start of the sound.
    if (::geteuid() != 0) {
        ::chmod(dir_.path().c_str(), 0555);
        EXPECT_NE(errorMessage([&] { speak("Hello."); }).find("The audio file couldn"),
                  std::string::npos);
        ::chmod(dir_.path().c_str(), 0755);
    }
    // A write that fails part-way (here the file size limit) fails the run and removes the file.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20'000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string message = errorMessage([&] { speak("Hello there, general."); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "The audio file couldn’t be written: File too large.");
    EXPECT_EQ(names(), std::vector<std::string>{});
}

}  // namespace
