// The recorder: names, modes, the level, elapsed time and Copy text as tables; the model with a
// stand-in sound input (samples the test hands in, speech from espeak-ng) and a clock the test
// advances; the window with its real widgets, offscreen, and a picture of each mode's controls.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/recorder/AudioRecording.hpp"
#include "app/recorder/CameraPreview.hpp"
#include "app/recorder/CameraSession.hpp"
#include "app/recorder/RecorderModel.hpp"
#include "app/recorder/RecorderWindow.hpp"
#include "app/recorder/RecordingFile.hpp"
#include "app/windows/BuiltInWindows.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"
#include "platform/media/AvAudio.hpp"
#include "platform/speech/Speech.hpp"

using namespace quorvant;
using namespace quorvant::app;

using namespace quorvant::testing;
namespace fs = std::filesystem;

namespace {

// 2025-03-14 09:05:07 UTC.
constexpr double kMoment = 1741943107;

// A folder that can't be opened gives an empty list, because the error code overload makes the
// iterator an end iterator instead of throwing. Directory order is unspecified, so the paths are
// sorted to give callers a stable order.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The sound input the model opens: blocks come from the test instead of a sound server.
struct FakeInput {
    // Guards the callback and the counters while the opener runs, which may be on a worker thread,
    // and while the test thread feeds.
    std::mutex mutex;
    // The callback from the latest successful open. It is not cleared when a recording stops, and
    // it is empty until the first open.
    pulse::Capture::Samples samples;
    int rate = 0;
    // Counts attempts, refused ones included, since it goes up before the throw.
    int opened = 0;
    bool refuse = false;

    // The returned function captures this object by pointer, so the FakeInput must outlive every
    // model that holds its opener.
    std::function<std::unique_ptr<pulse::Capture>(int, pulse::Capture::Samples,
                                                  pulse::Capture::Failure)>
    opener() {
        // The failure callback is dropped: this input can refuse to open but can't break off
        // later. The sample callback is stored for feed(), and the null capture stands for a
        // device with nothing to close.
        return [this](int r, pulse::Capture::Samples s, pulse::Capture::Failure) {
            std::lock_guard lock(mutex);
            ++opened;
            if (refuse) throw pulse::NoInput("No sound server answers");
            rate = r;
            samples = std::move(s);
            return std::unique_ptr<pulse::Capture>();
        };
    }
    void feed(std::vector<float> block) {
        // The callback is copied under the lock and called after the lock is released. Held during
        // the call, the mutex would deadlock if the callback led back into the opener. Feeding
        // before any open does nothing.
        pulse::Capture::Samples s;
        {
            std::lock_guard lock(mutex);
            s = samples;
        }
        if (s) s(std::move(block));
    }
    void feedSpread(const std::vector<float>& sound) {
        // Hands the sound over in blocks of 800 samples, as a device would, and not in one piece.
        // The min keeps the last block inside the vector: 2000 samples go out as 800, 800 and 400.
        for (std::size_t at = 0; at < sound.size(); at += 800)
            feed(std::vector<float>(
                sound.begin() + static_cast<std::ptrdiff_t>(at),
                sound.begin() + static_cast<std::ptrdiff_t>(std::min(sound.size(), at + 800))));
    }
};

// Spoken English at the recogniser's rate: espeak-ng's voice, resampled.
std::vector<float> speech16k(const fs::path& folder, const std::string& text) {
    // The WAV stays in the folder afterwards, so a test that counts recordings in the same folder
    // would count it too.
    const fs::path wav = folder / "speech.wav";
    // With -m espeak-ng reads the text as SSML, so a break tag becomes a real pause in the sound;
    // -w writes a WAV file instead of playing it.
    const auto run =
        quorvant::testing::runProgram("/usr/bin/espeak-ng", {"-m", "-w", wav.string(), text});
    // A program that fails to run gives an empty vector, so a caller that depends on speech has to
    // check for that.
    if (run.code != 0) return {};
    const av::Sound sound = av::resample(av::readSound(wav), speech::kRate);
    return sound.channels.empty() ? std::vector<float>{} : sound.channels[0];
}

// What one model or window needs from outside. The sinks point back into the rig, so it is
// declared before the model and is destroyed after it.
struct Rig {
    ScratchDir dir;
    ManualClock clock;
    FakeInput input;
    // The wall time the model reads. Moving it changes nothing on screen by itself: the test also
    // calls clock.fire(), which runs the scheduled tick that reads it.
    double now = kMoment;
    // Each call builds a fresh set, so a test can replace a single sink in its copy before it
    // makes the model.
    RecorderSinks sinks() {
        return RecorderSinks{.scheduler = clock.scheduler(),
                             .downloads = [this] { return dir.path(); },
                             .now = [this] { return now; },
                             .monitor = {},
                             .openMeetingFile = {},
                             .openInput = input.opener(),
                             .background = {}};
    }
};

// Runs the Qt event loop between polls, so results posted from other threads can arrive; a plain
// sleep would hold them back. It returns as soon as the predicate is true, and the predicate runs
// many times, so it may fire the clock itself.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
}

// The window as it stands after a mode button was clicked: as tall as the shown mode's
// controls, so that the Record button follows the mode's area (the picker for voice) at the
// column's spacing of 16 and the window ends the column's margin of 24 below the last row.
// Saves a picture named after `shot` and answers the window's height.
int expectFits(RecorderWindow& window, RecordMode mode, const QString& shot) {
    RecorderView& view = *window.view();
    QWidget* top = window.window();
    QTest::mouseClick(view.modeButton(mode), Qt::LeftButton);
    // Lets posted layout and resize events run before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.model().mode(), mode);
    // The y just past the widget's last row, in window coordinates, so that subtracting it from
    // another widget's top gives the exact gap in pixels.
    const auto bottomOf = [top](QWidget* w) { return w->mapTo(top, QPoint(0, w->height())).y(); };
    // The lowest widget above the Record row. Voice has no area of its own, so the picker row
    // stands in for it; the speech modes end with the notes when these are shown and with the
    // transcript otherwise.
    QWidget* above = mode == RecordMode::screen        ? view.screenArea()
                     : mode == RecordMode::webcam      ? view.webcamArea()
                     : mode == RecordMode::voice       ? view.modeButton(mode)->parentWidget()
                     : view.notesEditor()->isVisible() ? view.notesEditor()
                                                       : view.transcriptEditor();
    const QString name =
        QString::fromUtf8(rawValue(mode).data(), static_cast<int>(rawValue(mode).size()));
    // The button may sit a little below the top of its row: in a row of 30 a button of 24 starts 3
    // lower, and the gap reads 19. The upper bound of 16 + 6 therefore allows a row up to 12
    // taller than the button.
    const int recordTop = view.recordButton()->mapTo(top, QPoint(0, 0)).y();
    // The row is as tall as its tallest item, with the button centred in it.
    const int gap = recordTop - bottomOf(above);
    EXPECT_GE(gap, 16) << name.toStdString();
    EXPECT_LE(gap, 16 + 6) << name.toStdString() << ": a band between the area and Record";
    // A visible error message is the last row, below Record, so the bottom margin is measured from
    // there.
    QWidget* last = view.errorLabel()->isVisible() ? static_cast<QWidget*>(view.errorLabel())
                                                   : view.recordButton();
    EXPECT_LE(top->height() - bottomOf(last), 24 + 6) << name.toStdString();
    // The margins could also be right in a window that is still resizing; equality with the size
    // hint shows that it has reached its final height.
    EXPECT_EQ(top->height(), top->sizeHint().height()) << name.toStdString();
    // Calls with the same mode name and `shot` overwrite each other's picture. The result of
    // save() is ignored, so a picture that can't be written doesn't fail the test.
    top->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-fit-") + shot +
                     QStringLiteral(".png"));
    return top->height();
}

TEST(RecorderTables, NamesWithinOneSecondGetACounter) {
    ScratchDir dir;
    // The names expected below carry this moment's UTC wall time, so they match only where the
    // local time equals UTC or the naming uses UTC.
    const auto t = static_cast<std::time_t>(kMoment);
    const Path first = createRecordingFile(dir.path(), "Voice Memo", "m4a", t);
    EXPECT_EQ(first.filename(), "Voice Memo 2025-03-14 at 09.05.07.m4a");
    // recordingName() proposes a name without taking it: it answers " 2" here, and the create that
    // follows still gets " 2".
    EXPECT_EQ(recordingName(dir.path(), "Voice Memo", "m4a", t).filename(),
              "Voice Memo 2025-03-14 at 09.05.07 2.m4a");
    const Path second = createRecordingFile(dir.path(), "Voice Memo", "m4a", t);
    EXPECT_EQ(second.filename(), "Voice Memo 2025-03-14 at 09.05.07 2.m4a");
    // The counter belongs to the whole file name. Another prefix and extension at the same second
    // have no clash and get no number.
    EXPECT_EQ(recordingName(dir.path(), "Screen Recording", "mov", t).filename(),
              "Screen Recording 2025-03-14 at 09.05.07.mov");
    // An existing file is never replaced, and a folder that can't hold files says so.
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
    // This adds a third entry to the folder, so it has to come after the count of two. A plain
    // file used as a folder makes the create fail whatever the user's permissions are.
    const Path blocked = dir.write("not a folder");
    EXPECT_NE(errorMessage([&] {
                  createRecordingFile(blocked, "Meeting", "caf", t);
              }).find("Couldn\u2019t write \u201cMeeting 2025-03-14 at 09.05.07.caf\u201d"),
              std::string::npos);
}

TEST(RecorderTables, ModesParseExactly) {
    // The last three rows fix the strictness: case is not folded, blanks are not trimmed, and an
    // empty text is no mode instead of a default one.
    const std::vector<std::pair<std::string, std::optional<RecordMode>>> cases{
        {"screen", RecordMode::screen},
        {"webcam", RecordMode::webcam},
        {"voice", RecordMode::voice},
        {"dictation", RecordMode::dictation},
        {"meeting", RecordMode::meeting},
        {"Screen", std::nullopt},
        {"", std::nullopt},
        {"meeting ", std::nullopt},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(parseRecordMode(text), mode) << text;
    EXPECT_EQ(title(RecordMode::meeting), QStringLiteral("Meeting notes"));
}

TEST(RecorderTables, LevelElapsedAndCopyText) {
    // The scale is linear over 60 dB: (dB + 60) / 60, so −30 gives 30 / 60 = 0.5. Below −60 it
    // stops at 0, minus infinity included. Above 0 dB it is not capped: +6 gives 66 / 60 = 1.1.
    const std::vector<std::pair<float, float>> levels{{-30.0f, 0.5f},    {-60.0f, 0.0f},
                                                      {0.0f, 1.0f},      {-90.0f, 0.0f},
                                                      {-INFINITY, 0.0f}, {6.0f, 1.1f}};
    for (const auto& [db, level] : levels) EXPECT_NEAR(levelFromDecibels(db), level, 1e-6) << db;
    // Samples that are all 1 have an RMS of 1, which is 0 dB. Silence has an RMS of 0, whose
    // logarithm has no finite value, so it is checked through the level, where it must come out as
    // exactly 0.
    const std::vector<float> full(441, 1.0f), silence(441, 0.0f);
    EXPECT_NEAR(rmsDecibels(full.data(), full.size()), 0.0f, 1e-4);
    EXPECT_EQ(levelFromDecibels(rmsDecibels(silence.data(), silence.size())), 0.0f);

    // Minutes don't roll over into hours: 3661 seconds are 61 minutes and 1 second, shown as
    // 61:01.
    const std::vector<std::pair<long long, const char*>> times{
        {0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3600, "60:00"}, {3661, "61:01"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(RecorderModel::elapsedText(seconds), QString::fromUtf8(text)) << seconds;

    // The transcript is the first argument and the notes the second, but the notes come first in
    // the copied text. Without notes the separator is left out as well.
    EXPECT_EQ(RecorderModel::copyText(QStringLiteral("we agreed"), QString()),
              QStringLiteral("we agreed"));
    EXPECT_EQ(RecorderModel::copyText(QStringLiteral("we agreed"), QStringLiteral("- ship it")),
              QStringLiteral("- ship it\n\n---\n\nwe agreed"));
}

// A memo from samples at −30 dB RMS: the level reads 0.5 while it records and 0 after; the file is
// AAC at 44.1 kHz, mono.
TEST(RecorderModelTest, VoiceMemoLevelAndFile) {
    // The Qt application has to exist before the model, whose results are awaited by running the
    // event loop.
    ensureApp();
    Rig rig;
    RecorderModel model(rig.sinks());
    model.setMode(RecordMode::voice);
    model.start();
    // start() returns before the input is open, so a failure shows up here as a timeout, with the
    // model's error as the message.
    ASSERT_TRUE(waitFor([&] { return model.recording(); }))
        << model.error().value_or("").toStdString();
    EXPECT_EQ(rig.input.rate, 44100);
    // About 0.0316. The RMS of a constant signal is its own amplitude, so each block measures −30
    // dB and the level should be 0.5.
    const float amplitude = std::pow(10.0f, -30.0f / 20.0f);
    // 20 blocks of 2205 samples are 44100, one second at the memo's rate; the length check at the
    // end relies on it.
    for (int i = 0; i < 20; ++i) rig.input.feed(std::vector<float>(2205, amplitude));
    // The level reaches the model on a scheduler tick, so every poll fires the clock. The loose
    // threshold waits for the sound to arrive, and the exact value is checked afterwards.
    ASSERT_TRUE(waitFor([&] {
        rig.clock.fire();
        return model.level() > 0.4f;
    }));
    EXPECT_NEAR(model.level(), 0.5f, 0.01f);
    model.stop();
    // The file is complete once the model is no longer busy; reading it earlier could find it half
    // written.
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    EXPECT_EQ(model.level(), 0.0f);
    // One more tick after the stop must not bring the last level back.
    rig.clock.fire();
    EXPECT_EQ(model.level(), 0.0f);
    ASSERT_TRUE(model.result());
    EXPECT_EQ(model.result()->filename(), "Voice Memo 2025-03-14 at 09.05.07.m4a");
    const av::Sound sound = av::readSound(*model.result());
    EXPECT_EQ(sound.rate, 44100);
    EXPECT_EQ(sound.channelCount(), 1);
    // AAC works in frames of fixed size and pads the ends, so the length is compared with a
    // tolerance of a tenth of a second.
    EXPECT_NEAR(static_cast<double>(sound.frames()) / 44100.0, 1.0, 0.1);
}

// Failures of a start: the memo never shows as recording and leaves no file; a second Record
// while the first start is pending starts nothing more.
TEST(RecorderModelTest, StartsThatFailOrArePending) {
    ensureApp();
    {
        Rig rig;
        // The downloads folder is a plain file here, so the recording file can't be created while
        // the input itself would open.
        const Path blocked = rig.dir.write("file");
        RecorderSinks sinks = rig.sinks();
        sinks.downloads = [blocked] { return blocked; };
        RecorderModel model(sinks);
        model.setMode(RecordMode::voice);
        model.start();
        ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
        EXPECT_FALSE(model.recording());
        EXPECT_EQ(model.error(), RecorderModel::kVoiceFailed);
        EXPECT_FALSE(model.started());
    }
    {
        Rig rig;
        rig.input.refuse = true;
        RecorderModel model(rig.sinks());
        // One model goes through both modes, which also shows that a failed start leaves it free
        // to change mode and start again.
        for (RecordMode mode : {RecordMode::voice, RecordMode::meeting}) {
            model.setMode(mode);
            model.start();
            ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
            EXPECT_FALSE(model.recording());
            EXPECT_EQ(model.error(), RecorderModel::kNoInput);
            // The front() in the message is evaluated only when the check fails, which means the
            // list is not empty.
            EXPECT_TRUE(filesIn(rig.dir.path()).empty()) << filesIn(rig.dir.path()).front();
        }
    }
    {
        Rig rig;
        // Work piles up here until the test runs it, which holds the model in its pending state
        // for as long as the checks need. The vector is declared before the model because the sink
        // refers to it.
        std::vector<std::function<void()>> queued;
        RecorderSinks sinks = rig.sinks();
        sinks.background = [&](std::function<void()> work) { queued.push_back(std::move(work)); };
        RecorderModel model(sinks);
        model.setMode(RecordMode::voice);
        model.start();
        model.start();
        EXPECT_TRUE(model.busy());
        EXPECT_EQ(queued.size(), 1u);
        // A mode change is ignored while a start is pending, so the memo that then runs is still a
        // voice memo.
        model.setMode(RecordMode::screen);
        EXPECT_EQ(model.mode(), RecordMode::voice);
        // The batch is moved out before it runs, since a piece of work may queue more and would
        // then change the vector being looped over. The clear() puts the moved-from vector in a
        // known empty state.
        auto work = std::move(queued);
        queued.clear();
        for (auto& w : work) w();
        // There is no waiting here: with this sink the work has passed its result to the model by
        // the time it returns.
        EXPECT_TRUE(model.recording());
        EXPECT_EQ(rig.input.opened, 1);
        model.stop();
        // The stop queues its own work, which closes the file; the model stays busy until that has
        // run.
        for (auto& w : queued) w();
        EXPECT_FALSE(model.busy());
        ASSERT_EQ(filesIn(rig.dir.path()).size(), 1u);

        // The window closed while the start was pending: the memo stops as soon as it runs.
        queued.clear();
        model.start();
        model.windowClosed();
        ASSERT_EQ(queued.size(), 1u);
        // Entries stay in the queue after they run, so a size of 2 below means that finishing the
        // start queued one more piece of work, the stop.
        queued.front()();
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_TRUE(model.stopping());
        queued.back()();
        EXPECT_FALSE(model.busy());
        EXPECT_FALSE(model.recording());
    }
}

// A meeting file that can't be written: the error names it, writing stops, and the transcript
// goes on growing from the speech.
class BrokenFile : public AudioFile {
  public:
    // The counter belongs to the test and outlives the file, so it can be read after the model has
    // let the file go. It is atomic because writes may come from another thread.
    explicit BrokenFile(std::atomic<int>& writes) : writes_(writes) {}
    void write(const float*, std::size_t) override {
        // The count goes up before the test, so writes 1 to 3 succeed and the fourth throws with
        // the count at 4. A further attempt would make it 5, which is how the test sees that
        // writing stopped.
        if (++writes_ > 3) throw std::runtime_error("disk full");
    }
    void finish() override {}

  private:
    std::atomic<int>& writes_;
};

TEST(RecorderModelTest, DictationSegmentsAndAMeetingWhoseFileFails) {
    ensureApp();
    if (speech::modelFolder().empty()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    Rig rig;
    // The break of 1.5 seconds parts the two sentences, so that the recogniser can end one segment
    // and begin another.
    const std::vector<float> words =
        speech16k(rig.dir.path(),
                  "<speak>hello world. <break time='1500ms'/> the weather is nice today.</speak>");
    ASSERT_FALSE(words.empty());
    std::vector<float> sound = words;
    // One second of silence, since its length equals the sample rate. The sound becomes pause,
    // words, pause, words, pause; the closing pause lets the last segment end.
    const std::vector<float> pause(speech::kRate, 0.0f);
    sound.insert(sound.begin(), pause.begin(), pause.end());
    sound.insert(sound.end(), pause.begin(), pause.end());
    sound.insert(sound.end(), words.begin(), words.end());
    sound.insert(sound.end(), pause.begin(), pause.end());

    std::atomic<int> writes{0};
    RecorderSinks sinks = rig.sinks();
    // The path and rate are ignored because nothing reaches the disk. The counter is shared by
    // both modes, so a dictation that opened a file would also spoil the count of 4 checked for
    // the meeting.
    sinks.openMeetingFile = [&](const Path&, int) { return std::make_unique<BrokenFile>(writes); };
    RecorderModel model(sinks);
    for (RecordMode mode : {RecordMode::dictation, RecordMode::meeting}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        model.setMode(mode);
        model.start();
        ASSERT_TRUE(waitFor([&] { return model.recording(); }))
            << model.error().value_or("").toStdString();
        // The second round begins with the dictation's text still in the model, so this shows that
        // a start clears it.
        EXPECT_TRUE(model.transcript().isEmpty());
        EXPECT_EQ(rig.input.rate, speech::kRate);
        std::vector<QString> seen;
        // onChange also reports changes other than the transcript's, so a text is kept only when
        // it differs from the last one seen.
        model.onChange = [&] {
            if (seen.empty() || seen.back() != model.transcript())
                seen.push_back(model.transcript());
        };
        rig.input.feedSpread(sound);
        ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; }));
        model.stop();
        ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
        // The callback refers to `seen`, which ends with this round of the loop, so it is removed
        // before the next round starts the model again.
        model.onChange = nullptr;
        const QString text = model.transcript();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("  ")));
        EXPECT_FALSE(text.startsWith(QLatin1Char(' ')));
        // Each segment follows the text before it after exactly one space.
        for (std::size_t i = 1; i < seen.size(); ++i) {
            // The first segment follows an empty text and has no space before it, so that step has
            // nothing to compare.
            if (seen[i - 1].isEmpty()) continue;
            EXPECT_TRUE(seen[i].startsWith(seen[i - 1] + QLatin1Char(' ')))
                << seen[i - 1].toStdString() << " | " << seen[i].toStdString();
        }
        if (mode == RecordMode::dictation) {
            EXPECT_FALSE(model.result());
            EXPECT_FALSE(model.error());
            EXPECT_TRUE(model.notes().isEmpty());
        } else {
            EXPECT_EQ(writes.load(), 4);  // nothing more after the failed write
            ASSERT_TRUE(model.error());
            EXPECT_EQ(*model.error(),
                      QStringLiteral("Couldn\u2019t write Meeting 2025-03-14 at 09.05.07.caf."));
            // The failed file doesn't take the notes away: the meeting still ends with the text
            // that stands in for a summary.
            EXPECT_EQ(model.notes(), RecorderModel::kNoNotes);
        }
    }
}

// The camera's movie: its error is shown, and only a file with something in it is offered.
TEST(RecorderModelTest, AMovieThatFailedIsNotOffered) {
    ensureApp();
    Rig rig;
    RecorderModel model(rig.sinks());
    const Path empty = rig.dir.write("Webcam empty.mov", "");
    const Path partial = rig.dir.write("Webcam partial.mov", "moov");
    struct Case {
        Path file;
        // Whether the model holds the file as its result afterwards.
        QString error;
        bool offered;
        // Whether the file is still on disk afterwards: an empty one is removed.
        bool kept;
    };
    // The order matters, as one model takes all the rows. The missing file comes after an offered
    // one, so it also shows that the old result is cleared, and the last row uses the partial file
    // that the second row had to leave in place.
    const std::vector<Case> cases{
        {empty, QStringLiteral("The camera went away"), false, false},
        {partial, QStringLiteral("The disk is full"), true, true},
        {rig.dir / "missing.mov", QString(), false, false},
        {partial, QString(), true, true},
    };
    for (const auto& c : cases) {
        model.movieFinished(QString::fromStdString(c.file.string()), c.error);
        EXPECT_EQ(model.result().has_value(), c.offered) << c.file;
        EXPECT_EQ(fs::exists(c.file), c.kept) << c.file;
        // Rows without a camera error check just the result and the file, not which message the
        // model shows.
        if (c.error.isEmpty()) continue;
        EXPECT_EQ(model.error(), c.error + QLatin1Char('.'));
    }
    EXPECT_FALSE(model.recording());
    // Record before the camera runs asks to press again and records nothing.
    model.setMode(RecordMode::webcam);
    // The refusal is given inside start() itself, so the error can be read without waiting.
    model.start();
    EXPECT_EQ(model.error(), RecorderModel::kCameraStarting);
    EXPECT_FALSE(model.busy());
}

// Without a sound server the real input says there is no microphone, and no file stays.
TEST(RecorderModelTest, NoSoundServer) {
    ensureApp();
    ScratchDir dir;
    // Set before the model opens its input and restored at the end of the test. The path lies in
    // an empty scratch folder, so no server can be listening there.
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "no-such-socket").string());
    // With openInput left out the model uses its real sound input, which is what this test is
    // about.
    RecorderModel model(RecorderSinks{.downloads = [&] { return dir.path(); }});
    model.setMode(RecordMode::voice);
    model.start();
    ASSERT_TRUE(waitFor([&] { return !model.busy(); }));
    // Nothing to allow: the sentence says what is missing.
    EXPECT_EQ(model.error(), QStringLiteral("No microphone is connected."));
    EXPECT_FALSE(model.recording());
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// What the screen mode says before it tries: no X11 session, no monitor.
TEST(RecorderModelTest, ScreenNeedsX11AndAMonitor) {
    ensureApp();
    Rig rig;
    struct Case {
        const char* display;
        const char* session;
        bool monitor;
        QString error;
    };
    // The first two rows do have a monitor, so their error can only come from the session check.
    // The second shows that a DISPLAY is not enough, as XWayland sets one in a Wayland session
    // too. The third passes the session check and fails on the monitor.
    const std::vector<Case> cases{
        {"", "", true, QStringLiteral("Screen recording needs an X11 session.")},
        {":0", "wayland", true, QStringLiteral("Screen recording needs an X11 session.")},
        {":0", "x11", false, QStringLiteral("Couldn\u2019t start: No display.")},
    };
    for (const auto& c : cases) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv session("XDG_SESSION_TYPE", c.session);
        RecorderSinks sinks = rig.sinks();
        sinks.monitor = [&c]() -> std::optional<screenrec::Area> {
            if (!c.monitor) return std::nullopt;
            return screenrec::Area{0, 0, 64, 48};
        };
        RecorderModel model(sinks);
        // No mode is set, since a new model begins in screen mode. The refusal comes before any
        // background work, so the checks follow without waiting.
        model.start();
        EXPECT_FALSE(model.busy()) << c.display;
        EXPECT_EQ(model.error(), c.error) << c.display;
        EXPECT_TRUE(filesIn(rig.dir.path()).empty());
    }
}

// The window: show() with its mode texts, closing while recording, Copy text, the elapsed time,
// and a picture of each mode's controls.
TEST(RecorderWindowTest, ShowCloseCopyAndPictures) {
    ensureApp();
    Rig rig;
    std::vector<std::vector<Path>> revealed;
    RecorderWindow window(rig.sinks(),
                          [&](const std::vector<Path>& files) { revealed.push_back(files); });
    // "Screen" with a capital is not a mode name, so the window comes up in the mode it already
    // had; the lower case "voice" below does change it.
    window.show(QStringLiteral("Screen"));
    EXPECT_EQ(window.model().mode(), RecordMode::screen);
    window.show(QStringLiteral("voice"));
    EXPECT_EQ(window.model().mode(), RecordMode::voice);
    RecorderView& view = *window.view();
    EXPECT_FALSE(view.showButton()->isVisible());
    // The mode buttons carry no notes: meeting notes say what they need in their own area.
    for (RecordMode mode : kRecordModes) EXPECT_EQ(view.modeButton(mode)->toolTip(), QString());

    // Ctrl+Return does the same as the Record button.
    QTest::keyClick(window.window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return window.model().recording(); }));
    EXPECT_FALSE(view.modeButton(RecordMode::screen)->isEnabled());
    EXPECT_EQ(view.recordButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(view.elapsedLabel()->text(), QStringLiteral("0:00"));
    EXPECT_TRUE(view.meter()->isVisible());
    // The label is redrawn on a tick, so the time is moved first and the clock fired next. 61
    // seconds read 1:01, and 3539 more make 3600, which reads 60:00.
    rig.now += 61;
    rig.clock.fire();
    EXPECT_EQ(view.elapsedLabel()->text(), QStringLiteral("1:01"));
    rig.now += 3539;
    rig.clock.fire();
    EXPECT_EQ(view.elapsedLabel()->text(), QStringLiteral("60:00"));
    // A mode asked for while recording is ignored, but the window still comes up.
    window.show(QStringLiteral("webcam"));
    EXPECT_EQ(window.model().mode(), RecordMode::voice);
    // An amplitude of 0.1 is −20 dB, a level of about 0.67, enough to show clearly on the meter in
    // the picture.
    rig.input.feed(std::vector<float>(4410, 0.1f));
    EXPECT_TRUE(waitFor([&] {
        rig.clock.fire();
        return window.model().level() > 0;
    }));
    window.window()->grab().save(
        QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-voice-recording.png"));

    // Closing stops the memo and finishes its file instead of dropping it, so the result is there
    // when the window is shown again.
    window.window()->close();
    ASSERT_TRUE(waitFor([&] { return !window.model().busy(); }));
    ASSERT_TRUE(window.model().result());
    window.show();
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_TRUE(view.showButton()->isVisible());
    view.showButton()->click();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], std::vector<Path>{*window.model().result()});
    window.window()->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-voice-done.png"));

    // The memo has ended, so the modes can change again. The loop leaves the window in its last
    // mode, meeting, and the checks and the start after it rely on that.
    for (RecordMode mode : kRecordModes) {
        window.show(
            QString::fromUtf8(rawValue(mode).data(), static_cast<int>(rawValue(mode).size())));
        EXPECT_EQ(window.model().mode(), mode);
        EXPECT_EQ(view.screenArea()->isVisible(), mode == RecordMode::screen);
        EXPECT_EQ(view.webcamArea()->isVisible(), mode == RecordMode::webcam);
        EXPECT_EQ(view.speechArea()->isVisible(),
                  mode == RecordMode::dictation || mode == RecordMode::meeting);
        if (mode == RecordMode::webcam) {
            // A frame from the camera (4:3, sky over grass, a sun top right) fills the rounded
            // frame, cut at the top and bottom.
            QVideoFrame frame(
                QVideoFrameFormat(QSize(320, 240), QVideoFrameFormat::Format_BGRX8888));
            // The pixels can be written only between map() and unmap(), and the frame is handed to
            // the sink after unmap().
            ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    // The row's start comes from bytesPerLine, which may be more than 4 × 320 when
                    // rows are padded.
                    uchar* px = frame.bits(0) + y * frame.bytesPerLine(0) + 4 * x;
                    // Inside a circle of radius 30 around (250, 60), as 30² is 900.
                    const bool sun = (x - 250) * (x - 250) + (y - 60) * (y - 60) < 900;
                    const QColor c = sun       ? QColor(250, 200, 40)
                                     : y < 150 ? QColor(90, 150, 230 - y / 2)
                                               : QColor(60, 140 - (y - 150) / 2, 50);
                    // The format stores blue first, then green and red; the fourth byte is unused
                    // and simply filled.
                    px[0] = uchar(c.blue()), px[1] = uchar(c.green()), px[2] = uchar(c.red());
                    px[3] = 255;
                }
            frame.unmap();
            window.model().camera().videoSink()->setVideoFrame(frame);
            auto* preview = view.webcamArea()->findChild<CameraPreview*>();
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->aspectRatioMode(), Qt::KeepAspectRatioByExpanding);
            // The preview learns the frame's size through the event loop. The short wait after it
            // gives the widget time to paint before the picture is taken.
            EXPECT_TRUE(waitFor([&] { return !preview->frameSize().isEmpty(); }));
            QTest::qWait(50);
        }
        window.window()->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-") +
                                     QString::fromUtf8(rawValue(mode).data()) +
                                     QStringLiteral(".png"));
    }
    EXPECT_EQ(view.transcriptEditor()->editor()->placeholderText(),
              QStringLiteral("Live transcript appears here. Summary (needs a model that "
                             "isn\u2019t installed)."));
    EXPECT_FALSE(view.copyButton()->isVisible());
    EXPECT_FALSE(view.errorLabel()->isVisible());
    // Copy text with notes after a meeting; the button stays in other modes.
    if (!speech::modelFolder().empty()) {
        const std::vector<float> words = speech16k(rig.dir.path(), "hello world");
        window.model().start();
        ASSERT_TRUE(waitFor([&] { return window.model().recording(); }));
        // Half a second of silence, the words, then a full second of silence, so that the segment
        // ends and reaches the transcript while the recording still runs.
        std::vector<float> sound(speech::kRate / 2, 0.0f);
        sound.insert(sound.end(), words.begin(), words.end());
        sound.insert(sound.end(), speech::kRate, 0.0f);
        rig.input.feedSpread(sound);
        ASSERT_TRUE(waitFor([&] { return !window.model().transcript().isEmpty(); }));
        window.model().stop();
        ASSERT_TRUE(waitFor([&] { return !window.model().busy(); }));
        EXPECT_TRUE(view.notesEditor()->isVisible());
        ASSERT_TRUE(view.copyButton()->isVisible());
        window.window()->grab().save(
            QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-meeting-notes.png"));
        // Dictation has no notes: the window gives up their rows.
        const int withNotes = window.window()->height();
        const int dictation =
            expectFits(window, RecordMode::dictation, QStringLiteral("dictation-after-notes"));
        EXPECT_EQ(withNotes - dictation,
                  16 + view.notesTitle()->height() + 16 + view.notesEditor()->height());
        // The notes were hidden, not discarded: back in meeting mode they take their rows again
        // and the height is the same.
        EXPECT_EQ(expectFits(window, RecordMode::meeting, QStringLiteral("meeting-notes-again")),
                  withNotes);
        view.copyButton()->click();
        EXPECT_EQ(
            QGuiApplication::clipboard()->text(),
            RecorderModel::kNoNotes + QStringLiteral("\n\n---\n\n") + window.model().transcript());
        window.show(QStringLiteral("screen"));
        EXPECT_TRUE(view.copyButton()->isVisible());
    }
    window.model().setWithMic(false);
    EXPECT_FALSE(window.model().withMic());
    window.window()->close();
}

// Each speech mode's transcript shows its own placeholder on screen, whichever mode the window
// first showed: the picture of the screen (the offscreen platform's backing store, painted only
// where the window asked for it) matches the window painted afresh. Meeting notes say that their
// summary needs a model; dictation promises nothing of the kind.
TEST(RecorderWindowTest, EachSpeechModeShowsItsOwnPlaceholder) {
    ensureApp();
    const QString meeting = QStringLiteral(
        "Live transcript appears here. Summary (needs a model that isn\u2019t installed).");
    const QString dictation = QStringLiteral("Start talking\u2026");
    // QImage::save() doesn't create folders, so the pictures' folder is made first.
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    for (RecordMode first : {RecordMode::meeting, RecordMode::dictation}) {
        Rig rig;
        RecorderWindow window(rig.sinks(), [](const std::vector<Path>&) {});
        window.show(QString::fromUtf8(rawValue(first).data()));
        QWidget* top = window.window();
        // Until the window is exposed nothing has been painted to the screen, and there would be
        // nothing to compare.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        RecorderView& view = *window.view();
        const RecordMode other =
            first == RecordMode::meeting ? RecordMode::dictation : RecordMode::meeting;
        // Each step changes the mode: a window first shown with meeting goes to dictation, meeting
        // and dictation again, so both directions are seen from both starts.
        for (RecordMode mode : {other, first, other}) {
            QTest::mouseClick(view.modeButton(mode), Qt::LeftButton);
            const QString name = QString::fromUtf8(rawValue(first).data()) + u'-' +
                                 QString::fromUtf8(rawValue(mode).data());
            EXPECT_EQ(view.transcriptEditor()->editor()->placeholderText(),
                      mode == RecordMode::meeting ? meeting : dictation)
                << name.toStdString();
            // Declared outside the predicate so that the last image compared is saved even when
            // the two never match.
            QImage screen;
            const bool same = QTest::qWaitFor(
                [&] {
                    // grabWindow() reads what was already painted, while grab() below renders the
                    // widgets anew, so an area that was not repainted shows as a difference. Both
                    // go to RGB32 because images in different formats don't compare as equal.
                    screen = top->screen()
                                 ->grabWindow(top->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
                    return screen == top->grab().toImage().convertToFormat(QImage::Format_RGB32);
                },
                2000);
            EXPECT_TRUE(same) << name.toStdString() << ": the screen shows an older placeholder";
            screen.save(QStringLiteral(QUORVANT_SCREENS_DIR "/recorder-placeholder-") + name +
                        QStringLiteral(".png"));
        }
        top->close();
    }
}

// The mode picker resizes the window: each mode gets the height its controls need, with the
// areas at their given heights (the camera 260, the transcript 160), larger and smaller again,
// whichever mode came before.
TEST(RecorderWindowTest, TheWindowFitsEachMode) {
    ensureApp();
    Rig rig;
    RecorderWindow window(rig.sinks(), [](const std::vector<Path>&) {});
    window.show(QStringLiteral("meeting"));
    // The heights of the first pass, against which the second pass is compared.
    std::map<RecordMode, int> heights;
    for (RecordMode mode : kRecordModes)
        heights[mode] = expectFits(window, mode, QString::fromUtf8(rawValue(mode).data()));
    // Voice has just the picker and the Record row, so another mode's extra height is its area
    // plus one spacing of 16: 276 for the camera and 176 for the transcript.
    EXPECT_EQ(heights[RecordMode::webcam] - heights[RecordMode::voice], 260 + 16);
    EXPECT_EQ(heights[RecordMode::dictation] - heights[RecordMode::voice], 160 + 16);
    // Nothing has been recorded, so the meeting has no notes to show and needs no more room than
    // dictation.
    EXPECT_EQ(heights[RecordMode::meeting], heights[RecordMode::dictation]);
    EXPECT_GT(heights[RecordMode::screen], heights[RecordMode::voice]);
    // Back through the modes in the other order, each from a taller or a shorter one.
    for (RecordMode mode :
         {RecordMode::webcam, RecordMode::voice, RecordMode::dictation, RecordMode::screen,
          RecordMode::webcam, RecordMode::meeting, RecordMode::voice}) {
        EXPECT_EQ(expectFits(window, mode, QStringLiteral("again")), heights[mode])
            << rawValue(mode);
    }
    window.window()->close();
}

TEST(RecorderWindowTest, TheTrayAndTheBridgeOpenIt) {
    ensureApp();
    ScratchDir config;
    // Keeps the remembered mode in the scratch folder, away from the user's own settings. It is
    // set before the delegate exists, so nothing is read from the real folder first.
    quorvant::testing::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    // The delegate finds the recorder through this table, so it is provided before the launch.
    WindowModules::shared().provide(kAppRecorderModule, quorvant_window_table_recorder());
    AppDelegate delegate;
    delegate.launch();
    EXPECT_EQ(delegate.window(kAppRecorderModule, "recorder"), nullptr);
    // Looks the window up anew each time, since the delegate frees it during the test and a stored
    // pointer would dangle. A null stays null through the cast.
    const auto recorder = [&] {
        return static_cast<RecorderWindow*>(delegate.window(kAppRecorderModule, "recorder"));
    };
    ASSERT_TRUE(AppBridge::open());
    EXPECT_TRUE(AppBridge::open()(AppBridge::Window::recorder, "meeting", {}));
    // The three parts are tested in this order because the recorder and then its widget may still
    // be null while the window is being opened.
    ASSERT_TRUE(waitFor(
        [&] { return recorder() && recorder()->window() && recorder()->window()->isVisible(); }));
    EXPECT_EQ(recorder()->model().mode(), RecordMode::meeting);
    recorder()->window()->close();
    EXPECT_TRUE(delegate.perform("openRecorder"));
    EXPECT_TRUE(recorder()->window()->isVisible());
    EXPECT_EQ(recorder()->model().mode(), RecordMode::meeting);
    // Closed, the window is freed with its model; the program keeps the mode for the next one.
    QPointer<QWidget> closed = recorder()->window();
    closed->close();
    EXPECT_TRUE(waitFor([&] { return closed.isNull(); }));
    EXPECT_TRUE(waitFor([&] { return recorder() == nullptr; }));
    EXPECT_TRUE(delegate.perform("openRecorder"));
    ASSERT_TRUE(recorder() && recorder()->window());
    EXPECT_TRUE(recorder()->window()->isVisible());
    // This is a new model, which would begin in screen mode by itself, so meeting must come from
    // the remembered mode.
    EXPECT_EQ(recorder()->model().mode(), RecordMode::meeting);
    recorder()->window()->close();
}

}  // namespace
