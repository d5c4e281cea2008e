// The recorder on a sound server of the test's own (tests/with-pulse.sh: a silent output whose
// monitor carries what is played, a 440 Hz sine wave as the microphone): a voice memo as ffprobe
// reads it, dictation and a meeting from espeak-ng speech played into the server.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/recorder/RecorderModel.hpp"
#include "platform/media/AvAudio.hpp"
#include "platform/speech/Speech.hpp"

using namespace quorvant;
using namespace quorvant::app;
using namespace quorvant::testing;
namespace fs = std::filesystem;

namespace {

bool haveSoundServer() {
    const char* server = std::getenv("PULSE_SERVER");
    return server && *server;
}

// ffprobe's "key=value" lines for the first stream of a kind, and the format's duration.
std::string probe(const fs::path& file, const std::string& stream) {
    const auto run = quorvant::testing::runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                             "stream=codec_name,sample_rate,channels,width,height:format=duration",
                             "-of", "default=noprint_wrappers=1", file.string()});
    return run.out;
}

double duration(const std::string& probed) {
    const auto at = probed.find("duration=");
    return at == std::string::npos ? -1 : std::atof(probed.c_str() + at + 9);
}

// Two phrases with a pause between them long enough to end an utterance, slow and loud enough
// for pocketsphinx to hear words in espeak-ng's voice.
const char* const kTwoPhrases =
    "<speak>hello world. <break time='1500ms'/> good morning everybody.</speak>";

// The phrases as float samples at the recogniser's rate, with a second of silence around them.
std::vector<float> spokenPhrases(const fs::path& folder) {
    const fs::path wav = folder / "speech.wav";
    const auto run = quorvant::testing::runProgram(
        "/usr/bin/espeak-ng", {"-m", "-s", "140", "-a", "150", "-w", wav.string(), kTwoPhrases});
    if (run.code != 0) return {};
    const av::Sound sound = av::resample(av::readSound(wav), speech::kRate);
    std::vector<float> samples(speech::kRate, 0.0f);
    samples.insert(samples.end(), sound.channels.at(0).begin(), sound.channels.at(0).end());
    samples.insert(samples.end(), 2 * speech::kRate, 0.0f);
    return samples;
}

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
}

TEST(RecorderSoundTest, VoiceMemoFromTheMicrophone) {
    if (!haveSoundServer()) GTEST_SKIP() << "runs under tests/with-pulse.sh";
    ensureApp();
    ScratchDir dir;
    RecorderModel model(RecorderSinks{.downloads = [&] { return dir.path(); }});
    model.setMode(RecordMode::voice);
    model.start();
    ASSERT_TRUE(waitFor([&] { return model.recording(); }))
        << model.error().value_or("").toStdString();
    ASSERT_TRUE(waitFor([&] { return model.level() > 0; }, 5000));
    QTest::qWait(2000);
    EXPECT_GT(model.level(), 0.5f);  // the sine is loud
    model.stop();
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    EXPECT_EQ(model.level(), 0.0f);
    ASSERT_TRUE(model.result()) << model.error().value_or("").toStdString();
    const std::string name = model.result()->filename().string();
    EXPECT_EQ(name.rfind("Voice Memo ", 0), 0u) << name;
    EXPECT_EQ(model.result()->extension(), ".m4a");
    const std::string probed = probe(*model.result(), "a:0");
    EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
    EXPECT_NE(probed.find("sample_rate=44100"), std::string::npos) << probed;
    EXPECT_NE(probed.find("channels=1"), std::string::npos) << probed;
    // The sine source hands its sound over in blocks of two seconds.
    EXPECT_GE(duration(probed), 1.5) << probed;
    EXPECT_LE(duration(probed), 4.5) << probed;
}

// Speech written into a pipe source of the server, the default input for this test (the silent
// output's monitor would blur the pause between the phrases).
TEST(RecorderSoundTest, DictationAndMeetingFromPlayedSpeech) {
    if (!haveSoundServer()) GTEST_SKIP() << "runs under tests/with-pulse.sh";
    if (speech::modelFolder().empty()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    ensureApp();
    ScratchDir dir;
    const std::vector<float> speech = spokenPhrases(dir.path());
    ASSERT_FALSE(speech.empty());
    const fs::path fifo = dir / "speech.fifo";
    const auto loaded = quorvant::testing::runProgram(
        "/usr/bin/pactl",
        {"load-module", "module-pipe-source", "source_name=quorvant_speech",
         "file=" + fifo.string(), "format=float32le", "rate=16000", "channels=1"});
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    ASSERT_EQ(
        quorvant::testing::runProgram("/usr/bin/pactl", {"set-default-source", "quorvant_speech"})
            .code,
        0);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    RecorderModel model(RecorderSinks{.downloads = [&] { return out; }});
    for (RecordMode mode : {RecordMode::dictation, RecordMode::meeting}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        model.setMode(mode);
        model.start();
        ASSERT_TRUE(waitFor([&] { return model.recording(); }))
            << model.error().value_or("").toStdString();
        int changes = 0;
        QString last;
        model.onChange = [&] {
            if (model.transcript() != last) ++changes;
            last = model.transcript();
        };
        std::thread writer([&] {
            std::ofstream pipe(fifo, std::ios::binary);
            pipe.write(reinterpret_cast<const char*>(speech.data()),
                       static_cast<std::streamsize>(speech.size() * sizeof(float)));
        });
        writer.join();
        ASSERT_TRUE(waitFor([&] { return changes >= 2; }));
        model.stop();
        ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
        model.onChange = nullptr;
        const QString text = model.transcript();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("  "))) << text.toStdString();
        EXPECT_GE(changes, 2) << text.toStdString();
        if (mode == RecordMode::dictation) {
            EXPECT_FALSE(model.result());
        } else {
            ASSERT_TRUE(model.result()) << model.error().value_or("").toStdString();
            EXPECT_EQ(model.result()->extension(), ".caf");
            const std::string probed = probe(*model.result(), "a:0");
            EXPECT_NE(probed.find("codec_name=pcm_f32le"), std::string::npos) << probed;
            EXPECT_GT(duration(probed), 2.0) << probed;
            EXPECT_EQ(model.notes(), RecorderModel::kNoNotes);
        }
        EXPECT_FALSE(model.error());
    }
    quorvant::testing::runProgram("/usr/bin/pactl", {"set-default-source", "quorvant_sine"});
    quorvant::testing::runProgram("/usr/bin/pactl",
                                  {"unload-module", loaded.out.substr(0, loaded.out.find('\n'))});
}

// The screen for two seconds on an X server of the test's own: a movie of the monitor's size with
// video and sound; Record twice fast starts one recording; a display that can't be opened is an
// error with no file left.
TEST(RecorderSoundTest, ScreenRecording) {
    if (!haveSoundServer()) GTEST_SKIP() << "runs under tests/with-pulse.sh";
    ensureApp();
    static VirtualDisplay x;
    ASSERT_FALSE(x.display().empty());
    ScratchDir dir;
    {
        ScopedEnv env("DISPLAY", x.display());
        RecorderModel model(RecorderSinks{
            .downloads = [&] { return dir.path(); },
            .monitor =
                [] {
                    return std::optional<screenrec::Area>(screenrec::Area{0, 0, 640, 480});
                }});
        model.start();
        model.start();
        ASSERT_TRUE(waitFor([&] { return model.recording() || !model.busy(); }));
        ASSERT_TRUE(model.recording()) << model.error().value_or("").toStdString();
        QTest::qWait(2000);
        model.stop();
        EXPECT_TRUE(model.recording());  // until the movie is complete
        ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
        ASSERT_TRUE(model.result()) << model.error().value_or("").toStdString();
        EXPECT_FALSE(model.error());
        EXPECT_EQ(model.result()->filename().string().rfind("Screen Recording ", 0), 0u);
        EXPECT_EQ(model.result()->extension(), ".mov");
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        const std::string video = probe(*model.result(), "v:0");
        EXPECT_NE(video.find("width=640"), std::string::npos) << video;
        EXPECT_NE(video.find("height=480"), std::string::npos) << video;
        EXPECT_NEAR(duration(video), 2.0, 1.0) << video;
        EXPECT_NE(probe(*model.result(), "a:0").find("codec_name=aac"), std::string::npos);
    }
    {
        ScopedEnv env("DISPLAY", ":4091");
        const fs::path out = dir / "failed";
        fs::create_directories(out);
        RecorderModel model(RecorderSinks{
            .downloads = [&] { return out; },
            .monitor =
                [] {
                    return std::optional<screenrec::Area>(screenrec::Area{0, 0, 640, 480});
                }});
        model.start();
        ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
        ASSERT_TRUE(model.error());
        EXPECT_TRUE(model.error()->startsWith(QStringLiteral("Couldn\u2019t start: ")))
            << model.error()->toStdString();
        EXPECT_FALSE(model.result());
        EXPECT_TRUE(fs::is_empty(out));
    }
}

}  // namespace
