// The default camera and microphone of the recorder's webcam mode: one capture session kept as
// long as the recorder's model. It is set up the first time it is started, runs while the webcam
// mode is shown, and records QuickTime movies. Starting and stopping never block the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QVideoSink;
class QWidget;

namespace quorvant::app {

class CameraSession : public QObject {
    Q_OBJECT
  public:
    explicit CameraSession(QObject* parent = nullptr);
    ~CameraSession() override;

    // Has inputs: the session was set up (a missing camera or microphone is skipped quietly).
    bool configured() const;
    // The camera delivers pictures and a movie can be recorded.
    bool running() const;
    bool recording() const;

    // Sets the session up when it has no inputs yet, then starts it; does nothing while it runs.
    // A camera this account may not open emits accessRefused() and leaves it unconfigured.
    void startRunning();
    // Stops the camera; ignored while a movie is being recorded.
    void stopRunning();

    // Records to `file` (a new file; an existing one is never overwritten) while running;
    // recordingStarted() or recordingFinished() with an error follows.
    void startRecording(const std::filesystem::path& file);
    // Ends the movie; recordingFinished() follows once the file is complete.
    void stopRecording();

    // The live picture (a CameraPreview on the session's video sink), filling its area with the
    // aspect kept; empty without a camera.
    QWidget* createPreview(QWidget* parent);
    // The sink the camera's frames reach the preview through.
    QVideoSink* videoSink();

  signals:
    void runningChanged(bool running);
    void accessRefused();
    void recordingStarted();
    // `error` is empty when the movie is complete; the file may be missing or empty otherwise.
    void recordingFinished(const QString& file, const QString& error);

  private:
    // The recorder let go of the movie: tells recordingFinished() and carries out a pending stop.
    void finishMovie();

    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::app
