// The webcam's capture session on a machine without a camera (as on CI): an empty preview, no
// recording, nothing written, and starting and stopping that never fail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>
#include <fstream>

#include "TestSupport.hpp"
#include "app/recorder/CameraSession.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ScratchDir;

QApplication& ensureApp() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "app_camera_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool noCamera() {
    return QMediaDevices::videoInputs().isEmpty() &&
           QDir(QStringLiteral("/dev"))
               .entryList({QStringLiteral("video*")}, QDir::System)
               .isEmpty();
}

TEST(CameraSession, WithoutACameraThePreviewStaysEmptyAndNothingIsRecorded) {
    ensureApp();
    if (!noCamera()) GTEST_SKIP() << "this machine has a camera";
    ScratchDir dir;
    CameraSession session;
    QSignalSpy running(&session, &CameraSession::runningChanged);
    QSignalSpy refused(&session, &CameraSession::accessRefused);
    QSignalSpy started(&session, &CameraSession::recordingStarted);
    QSignalSpy finished(&session, &CameraSession::recordingFinished);

    QWidget window;
    window.resize(360, 240);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* preview = session.createPreview(&window);
    layout->addWidget(preview);
    auto* video = qobject_cast<QVideoWidget*>(preview);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->aspectRatioMode(), Qt::KeepAspectRatioByExpanding);
    window.show();

    // Twice, as the window does each time the webcam mode is shown.
    session.startRunning();
    session.startRunning();
    QTest::qWait(100);
    EXPECT_FALSE(session.running());
    EXPECT_TRUE(running.isEmpty());
    EXPECT_TRUE(refused.isEmpty());
    // Only the microphone can be set up.
    EXPECT_EQ(session.configured(), !QMediaDevices::defaultAudioInput().isNull());
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(
        window.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/camera-without-camera.png")));

    // Record asked anyway: told at once that it can't, with the file never made, and an existing
    // file never touched.
    const auto existing = dir.write("Webcam.mov", "someone else’s movie");
    struct Case {
        std::filesystem::path file;
        QString error;
    };
    for (const Case& c : {Case{dir / "Webcam 2.mov", QStringLiteral("The camera isn’t running")},
                          Case{existing, QStringLiteral("The file already exists")}}) {
        SCOPED_TRACE(c.file.string());
        finished.clear();
        session.startRecording(c.file);
        ASSERT_TRUE(finished.wait(5000));
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished[0][0].toString(), QString::fromStdString(c.file.string()));
        EXPECT_EQ(finished[0][1].toString(), c.error);
        EXPECT_FALSE(session.recording());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Webcam 2.mov"));
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else’s movie");
    EXPECT_TRUE(started.isEmpty());

    // Stop as a closing window does, then again; start once more.
    session.stopRecording();
    session.stopRunning();
    session.stopRunning();
    session.startRunning();
    session.stopRunning();
    QTest::qWait(100);
    EXPECT_FALSE(session.running());
    EXPECT_FALSE(session.recording());
    EXPECT_TRUE(running.isEmpty());
}

}  // namespace
}  // namespace quorvant::app

// Qt's connection to the sound server keeps a few blocks of PulseAudio's until the process ends;
// fontconfig keeps its caches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\nleak:libpulsecommon\nleak:libfontconfig.so\nleak:libQt6Gui.so\n";
}
