/*
 * Runs one recording at a time, of the screen, the webcam or the microphone, and holds its state,
 * file, transcript and error for a listener. start() picks the mode's own start; slow screen and
 * audio work goes through run() and returns by onMain(), where the model's fields are changed. The
 * webcam goes through CameraSession's signals instead. Each attempt that gets past its first
 * checks raises generation_, so screen and audio callbacks that compare it drop out when they
 * belong to an earlier one. Recordings end in finish(), and changed() tells the listener.
 */
#include "app/recorder/RecorderModel.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "app/OnMain.hpp"
#include "app/recorder/AudioRecording.hpp"
#include "app/recorder/CameraSession.hpp"
#include "app/recorder/RecordingFile.hpp"
#include "base/ToolError.hpp"
#include "core/headless/Headless.hpp"
#include "core/json/Json.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/speech/Speech.hpp"

namespace quorvant::app {

namespace {

// Ends a reason with a full stop unless it has one: "disk full" becomes "disk full.", and "Disk
// full." stays as it is. An empty reason becomes a lone ".".
QString sentence(const std::string& reason) {
    QString text = QString::fromStdString(reason);
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

// When file_size() fails it returns the largest value of its type, which passes the test for more
// than zero. The check of ec after it is what turns that failure into false, so it has to come
// last.
bool nonEmptyFile(const Path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 &&
           !ec;
}

// The monitor under the pointer, else the primary one, in device pixels.
std::optional<screenrec::Area> monitorUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    // Qt gives the geometry in device-independent pixels. With a ratio of 1.25, a screen of 1536
    // by 864 becomes 1920 by 1080; the position is scaled by the same ratio.
    const QRect g = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    const auto px = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    if (g.width() <= 0 || g.height() <= 0) return std::nullopt;
    return screenrec::Area{px(g.x()), px(g.y()), px(g.width()), px(g.height())};
}

}  // namespace

// The scheduler is replaced by what orTimer() returns, because scheduleMeter() and stopScreen()
// call it without checking that one was given.
RecorderModel::RecorderModel(RecorderSinks sinks) : sinks_(std::move(sinks)) {
    sinks_.scheduler = orTimer(std::move(sinks_.scheduler));
}

RecorderModel::~RecorderModel() {
    // The listener is dropped first, so nothing that happens while the recordings are let go can
    // call into an owner that is itself being destroyed.
    onChange = nullptr;
    // Recordings still held end here; their files are completed.
    audio_.reset();
    screen_.reset();
}

QString RecorderModel::elapsedText(long long seconds) {
    if (seconds < 0) seconds = 0;
    // Minutes aren't carried into hours: 75 seconds give "1:15" and 3605 give "60:05". A negative
    // time shows as "0:00".
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString RecorderModel::copyText(const QString& transcript, const QString& notes) {
    if (notes.isEmpty()) return transcript;
    return notes + QStringLiteral("\n\n---\n\n") + transcript;
}

double RecorderModel::now() const {
    // Seconds since the epoch, from the given clock if there is one. The same value serves as the
    // start time and, cut to whole seconds, as the time passed on for file names.
    if (sinks_.now) return sinks_.now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Path RecorderModel::outDir() {
    // A folder supplied by the sinks is used as it is; only the default downloads folder goes
    // through ensureFolder().
    if (sinks_.downloads) return sinks_.downloads();
    Path folder = dirs::downloads();
    dirs::ensureFolder(folder, std::filesystem::perms::owner_all);
    return folder;
}

// Returns the runner by value so that background work can carry a copy. It can then hand on more
// work after the model is gone, without reading sinks_ from another thread.
std::function<void(std::function<void()>)> RecorderModel::runner() const {
    if (sinks_.background) return sinks_.background;
    return
        [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

void RecorderModel::run(std::function<void()> work) {
    runner()(std::move(work));
}

void RecorderModel::changed() {
    if (onChange) onChange();
    // onSettled runs once, at the first change that finds the model idle. It is emptied before the
    // call, so a changed() made from inside it doesn't run it again.
    if (onSettled && !busy()) std::exchange(onSettled, nullptr)();
}

void RecorderModel::setWithMic(bool on) {
    withMic_ = on;
    changed();
}

void RecorderModel::setWithSystemAudio(bool on) {
    withSystemAudio_ = on;
    changed();
}

// Saves what restore() can bring back: the mode, both sound switches, the texts and the path of
// the last file. The error and the state of a running recording are not kept.
std::string RecorderModel::keepsake() const {
    Json kept = Json::emptyObject();
    kept.set("mode", Json(std::string(rawValue(mode_))));
    kept.set("mic", Json(withMic_));
    kept.set("systemAudio", Json(withSystemAudio_));
    kept.set("transcript", Json(transcript_.toStdString()));
    kept.set("notes", Json(notes_.toStdString()));
    if (result_) kept.set("result", Json(result_->string()));
    return kept.write().value_or(std::string());
}

void RecorderModel::restore(const std::string& keepsake) {
    const std::optional<Json> kept = Json::parse(keepsake);
    // Text that isn't a JSON object changes nothing, and neither does a call during a recording,
    // whose mode and transcript would be overwritten.
    if (!kept || !kept->isObject() || busy()) return;
    const auto text = [&kept](std::string_view key) -> const std::string* {
        const Json* value = kept->find(key);
        return value ? value->string() : nullptr;
    };
    const auto flag = [&kept](std::string_view key) -> const bool* {
        const Json* value = kept->find(key);
        return value ? value->boolean() : nullptr;
    };
    // Each field is optional, and one that is missing, of another type or an unknown mode id
    // leaves the present value. mode_ is set directly rather than by setMode(), so restoring the
    // webcam mode doesn't switch the camera on.
    if (const std::string* mode = text("mode")) {
        if (const auto parsed = parseRecordMode(*mode)) mode_ = *parsed;
    }
    if (const bool* on = flag("mic")) withMic_ = *on;
    if (const bool* on = flag("systemAudio")) withSystemAudio_ = *on;
    if (const std::string* words = text("transcript")) {
        transcript_ = QString::fromStdString(*words);
        // addSegment() builds on committed_, so the restored words must be there too, or the next
        // segment would replace them.
        committed_ = transcript_;
    }
    if (const std::string* words = text("notes")) notes_ = QString::fromStdString(*words);
    // A file removed meanwhile is not offered.
    if (const std::string* file = text("result"); file && nonEmptyFile(*file))
        result_ = Path(*file);
    changed();
}

CameraSession& RecorderModel::camera() {
    // Made at first need, so a recorder that never uses the webcam has no camera session. The
    // signals are connected here once, for the session's whole life.
    if (!camera_) {
        camera_ = std::make_unique<CameraSession>();
        QObject::connect(camera_.get(), &CameraSession::accessRefused, this,
                         [this] { fail(kNoCamera); });
        QObject::connect(camera_.get(), &CameraSession::runningChanged, this,
                         [this](bool) { changed(); });
        QObject::connect(camera_.get(), &CameraSession::recordingStarted, this, [this] {
            // Only a webcam start that is still pending may become a recording. starting_ is
            // cleared before afterStart(), because stop() would otherwise just note the request
            // again.
            if (!starting_ || runningMode_ != RecordMode::webcam) return;
            starting_ = false;
            webcamRecording_ = true;
            recording_ = true;
            started_ = now();
            changed();
            afterStart();
        });
        QObject::connect(
            camera_.get(), &CameraSession::recordingFinished, this,
            [this](const QString& file, const QString& error) {
                // starting_ counts as well as webcamRecording_: a recording that is refused, or
                // fails before its first picture, finishes without recordingStarted() having come.
                if (runningMode_ == RecordMode::webcam && (webcamRecording_ || starting_))
                    movieFinished(file, error);
            });
    }
    return *camera_;
}

void RecorderModel::setMode(RecordMode mode) {
    // The mode stays fixed while a recording is under way, so the camera can't be switched off or
    // on beneath it.
    if (busy()) return;
    mode_ = mode;
    if (mode == RecordMode::webcam)
        startPreview();
    else
        stopPreview();
    changed();
}

void RecorderModel::fail(const QString& message) {
    error_ = message;
    changed();
}

// Common end of a recording, with or without a file. error_ is left alone, so callers set it first
// and the single changed() here shows the message and the result together.
void RecorderModel::finish(std::optional<Path> file) {
    recording_ = false;
    stopping_ = false;
    started_.reset();
    result_ = std::move(file);
    level_ = 0;
    changed();
}

void RecorderModel::start() {
    // A second press while the first start is pending would begin a second capture and lose
    // the first.
    if (busy()) return;
    error_.reset();
    result_.reset();
    // A screen or webcam start that failed may have left a stop request behind; kept, it would end
    // this recording as soon as it began.
    stopWhenStarted_ = false;
    runningMode_ = mode_;
    // A start that can't go ahead sets error_ and returns without setting starting_. The changed()
    // below then reports either outcome.
    switch (mode_) {
        case RecordMode::screen:
            startScreen();
            break;
        case RecordMode::webcam:
            startWebcam();
            break;
        case RecordMode::voice:
        case RecordMode::dictation:
        case RecordMode::meeting:
            startAudio(mode_);
            break;
    }
    changed();
}

void RecorderModel::stop() {
    // There is nothing to stop yet, so the request is remembered and afterStart() carries it out
    // once the recording exists.
    if (starting_) {
        stopWhenStarted_ = true;
        return;
    }
    // stopping_ makes a second press harmless while the first stop is still being worked on in the
    // background.
    if (!recording_ || stopping_) return;
    // What the model holds decides the path. The screen and audio stops take the recording out of
    // its field, while the webcam keeps webcamRecording_ set until its file is reported.
    if (screen_) {
        stopScreen();
    } else if (webcamRecording_) {
        stopping_ = true;
        camera().stopRecording();
    } else if (audio_) {
        stopAudio();
    } else {
        finish(std::nullopt);
    }
    changed();
}

// Closing ends whatever runs, but a webcam movie must be finished before its camera goes off.
// CameraSession queues recordingFinished(), so webcamRecording_ is still set after stop();
// stopPreview() then leaves the camera on, and movieFinished() switches it off because of
// stopCameraWhenDone_.
void RecorderModel::windowClosed() {
    if (starting_) stopWhenStarted_ = true;
    if (recording_) stop();
    if (webcamRecording_ || (starting_ && runningMode_ == RecordMode::webcam))
        stopCameraWhenDone_ = true;
    stopPreview();
}

void RecorderModel::afterStart() {
    // Carries out a stop asked for during the start. Callers clear starting_ and set recording_
    // beforehand, since stop() would otherwise postpone the request again or ignore it.
    if (stopWhenStarted_) {
        stopWhenStarted_ = false;
        stop();
    }
}

// Screen

void RecorderModel::startScreen() {
    // Both early returns come before starting_ and generation_ are touched, so the model stays
    // idle and only the message changes.
    if (const auto reason = screenrec::unavailableReason()) {
        error_ = QString::fromStdString(*reason);
        return;
    }
    const std::optional<screenrec::Area> area =
        sinks_.monitor ? sinks_.monitor() : monitorUnderPointer();
    if (!area) {
        error_ = QStringLiteral("Couldn\u2019t start: No display.");
        return;
    }
    screenrec::Options options;
    options.area = *area;
    options.withMic = withMic_;
    options.withSystemAudio = withSystemAudio_;
    options.maxFramesPerSecond = 60;
    options.file =
        recordingName(outDir(), "Screen Recording", "mov", static_cast<std::time_t>(now()));
    starting_ = true;
    const int generation = ++generation_;
    QPointer<RecorderModel> self(this);
    // The work holds the model by QPointer and looks at it only inside onMain(), as it may be
    // destroyed meanwhile. The options and the runner are copied in for the same reason.
    run([self, generation, options, later = runner()] {
        try {
            std::shared_ptr<screenrec::Recording> recording = screenrec::Recording::start(options);
            recording->onFailure([self, generation](const std::string& reason) {
                onMain([self, generation, reason] {
                    // Once stopScreen() has taken screen_, a late failure is ignored here, and the
                    // stop already under way decides the message and the file.
                    if (!self || self->generation_ != generation || !self->screen_) return;
                    auto failed = std::move(self->screen_);
                    self->error_ = sentence(reason);
                    self->run([failed]() mutable { failed.reset(); });
                    self->finish(std::nullopt);
                });
            });
            onMain([self, generation, recording, later]() mutable {
                if (!self || self->generation_ != generation) {
                    // Nobody waits for it any more: stop it off the GUI thread.
                    later([recording]() mutable { recording.reset(); });
                    return;
                }
                self->screenStarted(std::move(recording));
            });
        } catch (const std::exception& e) {
            const std::string reason = headless::failureText(e);
            onMain([self, generation, reason] {
                if (!self || self->generation_ != generation) return;
                self->starting_ = false;
                self->error_ = QStringLiteral("Couldn\u2019t start: ") + sentence(reason);
                self->changed();
            });
        }
    });
}

void RecorderModel::screenStarted(std::shared_ptr<screenrec::Recording> recording) {
    starting_ = false;
    screen_ = std::move(recording);
    recording_ = true;
    started_ = now();
    // The listener is told that recording began even when a waiting stop ends it in the next call.
    changed();
    afterStart();
}

void RecorderModel::stopScreen() {
    stopping_ = true;
    // Taking the recording out of screen_ leaves the background work to stop it, and keeps the
    // failure callback from handling the same recording a second time.
    std::shared_ptr<screenrec::Recording> recording = std::move(screen_);
    const int generation = generation_;
    QPointer<RecorderModel> self(this);
    run([self, generation, recording]() mutable {
        std::optional<std::string> failure;
        try {
            recording->stop();
        } catch (const std::exception& e) {
            failure = headless::failureText(e);
        }
        // The path is read even when stop() threw, and before the recording is let go. A failed
        // stop can therefore show an error and still offer a file that has something in it.
        const Path file = recording->file();
        recording.reset();
        onMain([self, generation, failure, file] {
            if (!self || self->generation_ != generation) return;
            // The movie is complete a moment after its capture has stopped.
            self->sinks_.scheduler(kScreenSettleMs, [self, generation, failure, file] {
                // Checked again because the model may have been destroyed during the delay.
                // generation_ isn't raised by a stop, so the number still matches unless another
                // attempt has begun.
                if (!self || self->generation_ != generation) return;
                if (failure) self->error_ = sentence(*failure);
                self->finish(nonEmptyFile(file) ? std::optional<Path>(file) : std::nullopt);
            });
        });
    });
}

// Webcam

void RecorderModel::startPreview() {
    camera().startRunning();
}

void RecorderModel::stopPreview() {
    // The camera stays on while a webcam movie is starting or being recorded. camera_ is tested
    // directly, since camera() would create a session just to stop it.
    if (!camera_ || webcamRecording_ || (starting_ && runningMode_ == RecordMode::webcam)) return;
    camera_->stopRunning();
}

void RecorderModel::startWebcam() {
    CameraSession& session = camera();
    // With the camera off, this press only switches it on and shows a message. starting_ stays
    // false and no recording follows by itself; start() has to be called again once pictures come.
    if (!session.running()) {
        startPreview();
        error_ = kCameraStarting;
        return;
    }
    // Set before startRecording(), because the handler of recordingStarted() ignores the signal
    // unless a start is pending.
    starting_ = true;
    ++generation_;
    // A request left from an earlier window must not switch the camera off after this movie.
    stopCameraWhenDone_ = false;
    session.startRecording(
        recordingName(outDir(), "Webcam", "mov", static_cast<std::time_t>(now())));
}

void RecorderModel::movieFinished(const QString& file, const QString& error) {
    // Both flags are cleared before the camera is stopped below, and a movie that never got as far
    // as recording ends here too.
    starting_ = false;
    webcamRecording_ = false;
    if (!error.isEmpty()) error_ = sentence(error.toStdString());
    const Path path = file.toStdString();
    // A movie that failed may be missing or empty: only a file with something in it is offered.
    std::optional<Path> movie;
    if (!file.isEmpty() && nonEmptyFile(path)) {
        movie = path;
    } else if (!file.isEmpty() && !error.isEmpty()) {
        // What a failed movie left empty is ours and holds nothing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0)
            std::filesystem::remove(path, ec);
    }
    finish(movie);
    // The window was closed during the movie. By now the session has let go of the file, so the
    // stop takes effect rather than being put off.
    if (stopCameraWhenDone_) {
        stopCameraWhenDone_ = false;
        camera().stopRunning();
    }
}

// Voice memo, dictation and meeting

void RecorderModel::startAudio(RecordMode mode) {
    const bool speech = mode != RecordMode::voice;
    if (speech) {
        // Checked before the texts are cleared, so a missing speech model leaves the previous
        // transcript and notes in place. A voice memo needs no model and doesn't touch them.
        if (speech::modelFolder().empty()) {
            error_ = kNoSpeech;
            return;
        }
        transcript_.clear();
        committed_.clear();
        notes_.clear();
    }
    starting_ = true;
    const int generation = ++generation_;
    QPointer<RecorderModel> self(this);
    // The folder, the time and the two openers are read here on the model's own thread; the
    // background work uses these copies and not the model.
    const Path folder = outDir();
    const auto when = static_cast<std::time_t>(now());
    auto openMeeting = sinks_.openMeetingFile;
    auto openInput = sinks_.openInput;
    run([self, generation, mode, speech, folder, when, openMeeting, openInput, later = runner()] {
        // Declared outside the try block so that the handler below knows which file to remove. It
        // stays empty for dictation, which writes none.
        std::optional<Path> file;
        try {
            AudioSetup setup;
            setup.rate = speech ? speech::kRate : kVoiceRate;
            setup.recognize = speech;
            setup.rmsLevel = !speech;
            setup.openInput = openInput;
            if (mode == RecordMode::voice) {
                file = createRecordingFile(folder, "Voice Memo", "m4a", when);
                setup.file = openAacFile(*file, setup.rate);
            } else if (mode == RecordMode::meeting) {
                file = createRecordingFile(folder, "Meeting", "caf", when);
                setup.file =
                    openMeeting ? openMeeting(*file, setup.rate) : openCafFile(*file, setup.rate);
            }
            // There is no check of recording_ here or in addSegment(), so words recognized after
            // stop was pressed still join the transcript.
            setup.onSegment = [self](const std::string& text) {
                onMain([self, text = QString::fromStdString(text)] {
                    if (self) self->addSegment(text);
                });
            };
            const QString name =
                file ? QString::fromStdString(file->filename().string()) : QString();
            // A failed write only sets the message; the recording goes on until it is stopped, and
            // a meeting still gathers its transcript.
            setup.onWriteFailed = [self, generation, name] {
                onMain([self, generation, name] {
                    if (!self || self->generation_ != generation) return;
                    self->fail(QStringLiteral("Couldn\u2019t write ") + name + QStringLiteral("."));
                });
            };
            // Losing the input takes the ordinary stop path, so the file is still closed and
            // offered if it has something in it. A report that comes after the end is ignored.
            setup.onInputFailed = [self, generation](const std::string& reason) {
                onMain([self, generation, reason] {
                    if (!self || self->generation_ != generation || !self->recording_) return;
                    self->error_ = sentence(reason);
                    self->stop();
                });
            };
            std::shared_ptr<AudioRecording> recording = AudioRecording::start(std::move(setup));
            onMain([self, generation, recording, file, later]() mutable {
                if (!self || self->generation_ != generation) {
                    later([recording]() mutable { recording.reset(); });
                    return;
                }
                self->audioStarted(std::move(recording), file);
            });
        } catch (const std::exception& e) {
            // A start that failed leaves no empty file behind.
            if (file) {
                std::error_code ec;
                std::filesystem::remove(*file, ec);
            }
            QString message;
            // The missing microphone is tested first, so it gets the same message in every audio
            // mode. Of the other failures, only those of the speech modes may show their own text.
            if (dynamic_cast<const pulse::NoInput*>(&e)) {
                message = kNoInput;
            } else if (speech && dynamic_cast<const ToolError*>(&e)) {
                message = kNoSpeech;
            } else if (speech) {
                message = QStringLiteral("Couldn\u2019t start the microphone: ") +
                          sentence(headless::failureText(e));
            } else {
                message = kVoiceFailed;
            }
            onMain([self, generation, message] {
                if (!self || self->generation_ != generation) return;
                self->starting_ = false;
                // The stop asked for during this start has nothing left to end.
                self->stopWhenStarted_ = false;
                self->fail(message);
            });
        }
    });
}

void RecorderModel::audioStarted(std::shared_ptr<AudioRecording> recording,
                                 std::optional<Path> file) {
    starting_ = false;
    audio_ = std::move(recording);
    audioFile_ = std::move(file);
    recording_ = true;
    started_ = now();
    level_ = 0;
    changed();
    // Started before afterStart(): if a waiting stop ends the recording at once, the first tick
    // finds no audio_ and the meter ends by itself.
    scheduleMeter();
    afterStart();
}

void RecorderModel::scheduleMeter() {
    // Keeps a single chain of ticks. If a new recording starts before the old one's last tick has
    // run, that tick finds the new audio_ and carries on for it, so the level isn't polled twice
    // as often.
    if (meterRunning_) return;
    meterRunning_ = true;
    QPointer<RecorderModel> self(this);
    sinks_.scheduler(kMeterMs, [self] {
        if (!self) return;
        // Cleared before the checks below, so a chain that ends here can be started again by the
        // next recording.
        self->meterRunning_ = false;
        if (!self->audio_ || !self->recording_ || self->stopping_) return;
        self->level_ = self->audio_->level();
        self->changed();
        self->scheduleMeter();
    });
}

void RecorderModel::addSegment(const QString& text) {
    // With "good morning" committed, the segment "everyone" gives "good morning everyone"; the
    // first segment gets no space before it.
    transcript_ = committed_.isEmpty() ? text : committed_ + QLatin1Char(' ') + text;
    committed_ = transcript_;
    changed();
}

void RecorderModel::stopAudio() {
    stopping_ = true;
    // Taken out of the field, so the meter's next tick and a second stop find nothing to work on.
    std::shared_ptr<AudioRecording> recording = std::move(audio_);
    const std::optional<Path> file = audioFile_;
    audioFile_.reset();
    const RecordMode mode = runningMode_;
    const int generation = generation_;
    QPointer<RecorderModel> self(this);
    level_ = 0;
    run([self, generation, recording, file, mode]() mutable {
        const bool complete = recording->stop();
        recording.reset();
        onMain([self, generation, file, mode, complete] {
            if (!self || self->generation_ != generation) return;
            // An error already shown, such as a lost input, is kept, as it came first and says
            // more than the incomplete file.
            if (!complete && file && !self->error_)
                self->error_ = QStringLiteral("Couldn\u2019t write ") +
                               QString::fromStdString(file->filename().string()) +
                               QStringLiteral(".");
            // An empty or missing file isn't offered. Dictation has no file, so its outcome is the
            // transcript alone.
            self->finish(file && nonEmptyFile(*file) ? file : std::nullopt);
            // No local language model is packaged: the transcript stands for the notes.
            if (mode == RecordMode::meeting && !self->transcript_.isEmpty()) {
                self->notes_ = kNoNotes;
                self->changed();
            }
        });
    });
}

}  // namespace quorvant::app
