// The recorder's whole state on the GUI thread: the mode, Record and Stop turned into the calls of
// the mode's pipeline (screen, camera, voice memo, dictation, meeting), the files' names, and what
// the window shows: whether a recording runs and since when, the level, the transcript and notes,
// the last file and the last error. Blocking starts and stops run on workers and come back here
// through onMain.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Scheduler.hpp"
#include "app/recorder/AudioFiles.hpp"
#include "app/recorder/RecordMode.hpp"
#include "base/Path.hpp"
#include "core/tool/ToolValues.hpp"
#include "platform/media/ScreenRecording.hpp"
#include "platform/pulse/PulseCapture.hpp"

namespace quorvant::app {

class AudioRecording;
class CameraSession;

struct RecorderSinks {
    // The level meter's ticks and the pause after a screen recording; the real clock when empty.
    Scheduler scheduler;
    // Where recordings go; the user's Downloads folder (created when missing) when empty.
    std::function<Path()> downloads;
    // Seconds since 1970; the clock when empty.
    std::function<double()> now;
    // The monitor to record; the one under the pointer (else the primary one) when empty.
    std::function<std::optional<screenrec::Area>()> monitor;
    // The meeting's sound file; float PCM in CAF when empty.
    std::function<std::unique_ptr<AudioFile>(const Path& file, int rate)> openMeetingFile;
    // The sound input; the sound server's default source when empty.
    std::function<std::unique_ptr<pulse::Capture>(int rate, pulse::Capture::Samples,
                                                  pulse::Capture::Failure)>
        openInput;
    // Runs blocking work off the GUI thread (a recording that nobody waits for any more is freed
    // there too); the global thread pool when empty.
    std::function<void(std::function<void()>)> background;
};

class RecorderModel : public QObject {
  public:
    explicit RecorderModel(RecorderSinks sinks = {});
    ~RecorderModel() override;

    static constexpr int kMeterMs = 50;
    static constexpr int kScreenSettleMs = 300;
    static constexpr int kVoiceRate = 44100;

    static inline const QString kNoInput = QStringLiteral("No microphone is connected.");
    static inline const QString kNoCamera =
        QStringLiteral("Allow camera access: this account can\u2019t open the camera.");
    static inline const QString kNoSpeech =
        QStringLiteral("Speech recognition needs the pocketsphinx-en-us package.");
    static inline const QString kVoiceFailed =
        QStringLiteral("Couldn\u2019t start the microphone.");
    static inline const QString kCameraStarting =
        QStringLiteral("Camera is starting \u2014 press record again.");
    static inline const QString kNotesSummaryNote =
        QStringLiteral("Summary (") +
        QString::fromUtf8(kNeedsModelNote.data(), qsizetype(kNeedsModelNote.size())) + u')';
    // Meeting notes still record and transcribe; only their summary waits for a model, which the
    // transcript's empty area says.
    static inline const QString kMeetingPlaceholder =
        QStringLiteral("Live transcript appears here. ") + kNotesSummaryNote + u'.';
    static inline const QString kNoNotes = QStringLiteral(
        "A local language model isn\u2019t available, so here\u2019s the transcript only.");

    // Elapsed whole seconds as "%d:%02d", minutes not wrapped at 60.
    static QString elapsedText(long long seconds);
    // What Copy text puts on the clipboard: the transcript, or the notes, a rule and the
    // transcript.
    static QString copyText(const QString& transcript, const QString& notes);

    RecordMode mode() const { return mode_; }
    // Ignored while a recording starts, runs or ends; starts the camera for webcam and stops it
    // for every other mode.
    void setMode(RecordMode mode);

    // Record: nothing while a recording starts, runs or ends.
    void start();
    // Stop: ends the running recording; its file becomes the result once it is complete.
    void stop();
    // The window closed: a recording running or starting is stopped, and the camera once it is
    // free.
    void windowClosed();

    void startPreview();
    void stopPreview();

    bool recording() const { return recording_; }
    // A start or a stop is under way; Record and the mode picker wait.
    bool busy() const { return recording_ || starting_ || stopping_; }
    bool starting() const { return starting_; }
    bool stopping() const { return stopping_; }
    const std::optional<double>& started() const { return started_; }
    float level() const { return level_; }
    const QString& transcript() const { return transcript_; }
    const QString& notes() const { return notes_; }
    bool summarizing() const { return summarizing_; }
    const std::optional<Path>& result() const { return result_; }
    const std::optional<QString>& error() const { return error_; }
    bool withMic() const { return withMic_; }
    bool withSystemAudio() const { return withSystemAudio_; }
    void setWithMic(bool on);
    void setWithSystemAudio(bool on);
    double now() const;

    // The camera's movie is in: its error is shown, and the file is the result only when it holds
    // something; an empty file of a start that failed is removed.
    void movieFinished(const QString& file, const QString& error);

    // What the window shows that a later model should find again (in the next window process,
    // perhaps): the mode, the two sound switches, the transcript and notes, and the
    // last file. restore() takes it back; what it doesn't read is left as it is.
    std::string keepsake() const;
    void restore(const std::string& keepsake);

    CameraSession& camera();

    // Called after every change of what the window shows.
    std::function<void()> onChange;
    // Called once, after the next change that leaves nothing starting, recording or ending.
    std::function<void()> onSettled;

  private:
    void changed();
    void finish(std::optional<Path> file);
    void fail(const QString& message);
    void run(std::function<void()> work);
    // Where run() sends its work, for an answer that comes back to a model that is gone.
    std::function<void(std::function<void()>)> runner() const;
    Path outDir();

    void startScreen();
    void stopScreen();
    void startWebcam();
    void startAudio(RecordMode mode);
    void stopAudio();
    void audioStarted(std::shared_ptr<AudioRecording> recording, std::optional<Path> file);
    void screenStarted(std::shared_ptr<screenrec::Recording> recording);
    void scheduleMeter();
    void addSegment(const QString& text);
    void afterStart();

    RecorderSinks sinks_;
    RecordMode mode_ = RecordMode::screen;
    bool recording_ = false;
    std::optional<double> started_;
    float level_ = 0;
    QString transcript_;
    QString notes_;
    std::optional<Path> result_;
    std::optional<QString> error_;
    bool withMic_ = true;
    bool withSystemAudio_ = true;
    bool summarizing_ = false;

    bool starting_ = false;
    bool stopping_ = false;
    bool stopWhenStarted_ = false;
    bool stopCameraWhenDone_ = false;
    bool meterRunning_ = false;
    int generation_ = 0;  // one per start, so a late answer of an earlier one is dropped
    QString committed_;
    RecordMode runningMode_ = RecordMode::screen;
    std::shared_ptr<AudioRecording> audio_;
    std::optional<Path> audioFile_;
    std::shared_ptr<screenrec::Recording> screen_;
    std::unique_ptr<CameraSession> camera_;
    bool webcamRecording_ = false;
};

}  // namespace quorvant::app
