// The voice layer: the voice list read from a crafted data folder, and espeak-ng's synthesis with
// sinks that take everything, stop early or throw, each leaving the next synthesis working.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "TestSupport.hpp"
#include "platform/voice/Voice.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

// ESPEAK_DATA_PATH set while this lives.
class DataPath {
  public:
    explicit DataPath(const std::string& value) {
        if (const char* old = std::getenv("ESPEAK_DATA_PATH")) old_ = old;
        ::setenv("ESPEAK_DATA_PATH", value.c_str(), 1);
    }
    ~DataPath() {
        if (old_) {
            ::setenv("ESPEAK_DATA_PATH", old_->c_str(), 1);
        } else {
            ::unsetenv("ESPEAK_DATA_PATH");
        }
    }

  private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(VoiceTest, VoicesAreReadFromTheirFiles) {
    ScratchDir dir;
    dir.write("espeak-ng-data/lang/gmw/en-US", "name English (America)\nlanguage en-us 2\n");
    dir.write("espeak-ng-data/lang/roa/pt-BR",
              "// a comment\nname\tPortuguese (Brazil)\n"
              "language\tpt-br\nlanguage pt 6\n");
    // Without a name or a language a file is no voice.
    dir.write("espeak-ng-data/lang/broken/nameless", "language xx\n");
    dir.write("espeak-ng-data/lang/broken/speechless", "name Nobody\n");
    dir.write("espeak-ng-data/lang/broken/empty", "");
    // The name and language lead a voice file; far down they are something else.
    dir.write("espeak-ng-data/lang/broken/late",
              std::string(12, '\n') + "name Late\nlanguage la\n");
    const DataPath path(dir.path().string());
    EXPECT_EQ(voice::dataFolder(), dir / "espeak-ng-data");
    auto voices = voice::installed();
    std::sort(voices.begin(), voices.end(),
              [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].identifier, "gmw/en-US");
    EXPECT_EQ(voices[0].name, "English (America)");
    EXPECT_EQ(voices[0].language, "en-us");
    EXPECT_EQ(voices[1].identifier, "roa/pt-BR");
    EXPECT_EQ(voices[1].name, "Portuguese (Brazil)");
    EXPECT_EQ(voices[1].language, "pt-br");
}

TEST(VoiceTest, SinksThatStopOrThrowLeaveTheNextSynthesisWorking) {
    if (voice::dataFolder().empty()) GTEST_SKIP() << "espeak-ng-data is not installed";
    std::size_t samples = 0;
    int rate = 0;
    const auto take = [&](const std::int16_t*, std::size_t count, int r) {
        samples += count;
        rate = r;
        return true;
    };
    EXPECT_TRUE(voice::speak("Hello there.", "", 175, take));
    EXPECT_GT(samples, 1000u);
    EXPECT_GT(rate, 8000);

    int calls = 0;
    EXPECT_FALSE(voice::speak("This sentence is long enough to come in several pieces.", "", 175,
                              [&](const std::int16_t*, std::size_t, int) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);

    EXPECT_THROW(voice::speak("Stopped by the listener.", "", 175,
                              [](const std::int16_t*, std::size_t, int) -> bool {
                                  throw std::runtime_error("enough");
                              }),
                 std::runtime_error);

    // Text espeak could take for markup or stop at, a voice it doesn't know (the default then),
    // and broken UTF-8 are still spoken.
    for (const std::string& text :
         {std::string("<speak>1 < 2 & 3 > 2</speak>"), std::string("caf\xC3 \xFF ok"),
          std::string("before\0after", 12)}) {
        samples = 0;
        EXPECT_TRUE(voice::speak(text, "no/such-voice", 450, take)) << text;
        EXPECT_GT(samples, 0u) << text;
    }
}
