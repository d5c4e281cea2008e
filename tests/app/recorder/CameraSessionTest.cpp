// The webcam's capture session on a machine without a camera (as on CI): an empty preview, no
// recording, nothing written, and starting and stopping that never fail. The preview itself with
// frames pushed into its video sink: every pixel layout a camera gives, scaled with the aspect
// kept, mirrored when the frame says so, the newest frame shown, and no OpenGL driver loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "TestSupport.hpp"
#include "app/recorder/CameraPreview.hpp"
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

// The libraries of an OpenGL driver mapped into this process (Qt's own libGL and libEGL, the
// vendor-neutral dispatchers, are always there and hold little).
std::string mappedGraphicsDrivers() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* name : {"libGLX_", "libEGL_", "libgallium", "swrast", "libLLVM", "_dri.so"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line))
            if (line.find(name) != std::string::npos) {
                found += line.substr(line.rfind(' ') + 1) + "\n";
                break;
            }
    }
    return found;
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
    auto* video = qobject_cast<CameraPreview*>(preview);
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
    // The preview shown on screen made no OpenGL context.
    EXPECT_EQ(mappedGraphicsDrivers(), "");
}

// A frame of 160 × 90 in `layout`: four quadrants, red top left, green top right, blue bottom
// left, white bottom right; or one colour all over. Y′CbCr as BT.601 video range, computed here
// in floating point independently of the preview's own conversion.
QVideoFrame quadrantFrame(QVideoFrameFormat::PixelFormat layout, std::optional<QColor> all = {}) {
    const QSize size(160, 90);
    QVideoFrame frame(QVideoFrameFormat(size, layout));
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    const auto colour = [&](int x, int y) {
        if (all) return *all;
        const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
        return bottom ? (right ? QColor(Qt::white) : QColor(Qt::blue))
                      : (right ? QColor(Qt::green) : QColor(Qt::red));
    };
    const auto luma = [](QColor c) {
        return uchar(
            std::lround(16 + 219 * (0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF())));
    };
    const auto cb = [](QColor c) {
        return uchar(std::lround(
            128 + 224 * (-0.168736 * c.redF() - 0.331264 * c.greenF() + 0.5 * c.blueF())));
    };
    const auto cr = [](QColor c) {
        return uchar(std::lround(
            128 + 224 * (0.5 * c.redF() - 0.418688 * c.greenF() - 0.081312 * c.blueF())));
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = colour(x, y);
            uchar* row0 = frame.bits(0) + y * frame.bytesPerLine(0);
            switch (layout) {
                case QVideoFrameFormat::Format_XRGB8888:
                    row0[4 * x] = 255, row0[4 * x + 1] = uchar(c.red()),
                             row0[4 * x + 2] = uchar(c.green()), row0[4 * x + 3] = uchar(c.blue());
                    break;
                case QVideoFrameFormat::Format_BGRA8888:
                    row0[4 * x] = uchar(c.blue()), row0[4 * x + 1] = uchar(c.green()),
                             row0[4 * x + 2] = uchar(c.red()), row0[4 * x + 3] = 255;
                    break;
                case QVideoFrameFormat::Format_YUV420P:
                case QVideoFrameFormat::Format_NV12:
                    row0[x] = luma(c);
                    if (x % 2 == 0 && y % 2 == 0) {
                        if (layout == QVideoFrameFormat::Format_NV12) {
                            uchar* uv = frame.bits(1) + (y / 2) * frame.bytesPerLine(1) + x;
                            uv[0] = cb(c), uv[1] = cr(c);
                        } else {
                            frame.bits(1)[(y / 2) * frame.bytesPerLine(1) + x / 2] = cb(c);
                            frame.bits(2)[(y / 2) * frame.bytesPerLine(2) + x / 2] = cr(c);
                        }
                    }
                    break;
                case QVideoFrameFormat::Format_YUYV:
                    row0[2 * x] = luma(c);
                    if (x % 2 == 0) row0[2 * x + 1] = cb(c), row0[2 * x + 3] = cr(c);
                    break;
                default:
                    ADD_FAILURE() << "no fixture for this layout";
            }
        }
    frame.unmap();
    return frame;
}

bool near(QColor shown, QColor expected) {
    return std::abs(shown.red() - expected.red()) <= 12 &&
           std::abs(shown.green() - expected.green()) <= 12 &&
           std::abs(shown.blue() - expected.blue()) <= 12;
}

TEST(CameraPreview, ShowsTheNewestFrameScaledWithItsAspectAndNoGraphicsDriver) {
    ensureApp();
    const QColor background(255, 0, 255);
    struct Case {
        const char* name;
        QVideoFrameFormat::PixelFormat layout;
        Qt::AspectRatioMode mode;
        bool mirrored;
    };
    const Case cases[] = {
        {"xrgb-fill", QVideoFrameFormat::Format_XRGB8888, Qt::KeepAspectRatioByExpanding, false},
        {"bgra-fit", QVideoFrameFormat::Format_BGRA8888, Qt::KeepAspectRatio, false},
        {"yuv420p-fill", QVideoFrameFormat::Format_YUV420P, Qt::KeepAspectRatioByExpanding, false},
        {"nv12-fit", QVideoFrameFormat::Format_NV12, Qt::KeepAspectRatio, false},
        {"yuyv-fill-mirrored", QVideoFrameFormat::Format_YUYV, Qt::KeepAspectRatioByExpanding,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVideoSink sink;
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(360, 240);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* preview = new CameraPreview(&sink, &window);
        preview->setAspectRatioMode(c.mode);
        layout->addWidget(preview);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // A burst: the last frame is the one that stays.
        for (const QColor& before : {QColor(Qt::black), QColor(Qt::gray), QColor(Qt::yellow)})
            sink.setVideoFrame(quadrantFrame(c.layout, before));
        QVideoFrame last = quadrantFrame(c.layout);
        ASSERT_TRUE(last.isValid());
        last.setMirrored(c.mirrored);
        sink.setVideoFrame(last);

        // 160 × 90 in 360 × 240: filling, 427 × 240 with the sides cut; fitted, 360 × 203 with
        // bands of 19 above and below.
        const bool fill = c.mode == Qt::KeepAspectRatioByExpanding;
        const int top = fill ? 0 : 19;
        const QColor left = c.mirrored ? QColor(Qt::green) : QColor(Qt::red);
        const QColor right = c.mirrored ? QColor(Qt::red) : QColor(Qt::green);
        const QColor bottomLeft = c.mirrored ? QColor(Qt::white) : QColor(Qt::blue);
        const QColor bottomRight = c.mirrored ? QColor(Qt::blue) : QColor(Qt::white);
        QImage shot;
        const auto showsLast = [&] {
            shot = window.grab().toImage();
            return near(shot.pixelColor(10, top + 10), left) &&
                   near(shot.pixelColor(350, top + 10), right) &&
                   near(shot.pixelColor(10, 230 - top), bottomLeft) &&
                   near(shot.pixelColor(350, 230 - top), bottomRight);
        };
        EXPECT_TRUE(QTest::qWaitFor(showsLast, 10000));
        QTest::qWait(100);
        EXPECT_TRUE(showsLast()) << "an older frame came after the newest";
        EXPECT_EQ(preview->frameSize(), QSize(160, 90));
        // The split between the quadrants sits in the middle either way.
        EXPECT_TRUE(near(shot.pixelColor(176, 60), left));
        EXPECT_TRUE(near(shot.pixelColor(184, 60), right));
        // Filling leaves nothing of the background; fitting leaves the bands.
        EXPECT_EQ(shot.pixelColor(180, 5) == background, !fill);
        EXPECT_EQ(shot.pixelColor(180, 236) == background, !fill);
        QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
        shot.save(QStringLiteral(QUORVANT_SCREENS_DIR "/camera-preview-") +
                  QString::fromLatin1(c.name) + QStringLiteral(".png"));
    }
    // The picture is painted by the processor: Qt's OpenGL path, which leaves the driver mapped
    // for good, was never taken.
    EXPECT_EQ(mappedGraphicsDrivers(), "");

    // A frame with no picture, or a layout that can't be read, is skipped: the last one stays.
    EXPECT_TRUE(CameraPreview::convert(QVideoFrame()).isNull());
    QVideoFrame odd(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_P010));
    EXPECT_TRUE(CameraPreview::convert(odd).isNull());
    // Turned frames come upright: a quarter turn makes 160 × 90 stand as 90 × 160.
    QVideoFrame turned = quadrantFrame(QVideoFrameFormat::Format_XRGB8888);
    turned.setRotationAngle(QVideoFrame::Rotation90);
    const QImage upright = CameraPreview::convert(turned);
    EXPECT_EQ(upright.size(), QSize(90, 160));
    // Clockwise: the top left quadrant (red) is now top right.
    EXPECT_TRUE(near(upright.pixelColor(80, 10), Qt::red));
    EXPECT_TRUE(near(upright.pixelColor(10, 10), Qt::blue));
}

}  // namespace
}  // namespace quorvant::app

// Qt's connection to the sound server keeps a few blocks of PulseAudio's until the process ends;
// fontconfig keeps its caches.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\nleak:libpulsecommon\nleak:libfontconfig.so\nleak:libQt6Gui.so\n";
}
