#include "app/recorder/CameraSession.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QVideoSink>
#include <cerrno>
#include <system_error>

#include "app/recorder/CameraPreview.hpp"

namespace quorvant::app {

namespace {

// The camera's device files this account may not open: the camera exists but access is refused.
// True only when every device file there is refuses for permission.
bool cameraRefused(const QCameraDevice& camera) {
    QStringList paths;
    const QString id = QString::fromUtf8(camera.id());
    if (id.startsWith(QLatin1String("/dev/"))) {
        paths << id;
    } else {
        for (const QString& name :
             QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System))
            paths << QStringLiteral("/dev/") + name;
    }
    bool refused = false;
    for (const QString& path : paths) {
        const QByteArray p = path.toLocal8Bit();
        if (::access(p.constData(), R_OK | W_OK) == 0) return false;
        if (errno == EACCES || errno == EPERM) refused = true;
    }
    return refused;
}

}  // namespace

class CameraSession::Impl {
  public:
    QMediaCaptureSession session;
    QMediaRecorder recorder;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QAudioInput> microphone;
    // The preview's frames; given to the session once a preview is made.
    QVideoSink sink;
    QPointer<CameraPreview> preview;
    bool running = false;
    bool recording = false;       // from the start asked until the file is in
    bool stopAfterMovie = false;  // stopRunning() came while recording
    QString file;
    QString error;
};

CameraSession::CameraSession(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->session.setRecorder(&impl_->recorder);
    connect(&impl_->recorder, &QMediaRecorder::recorderStateChanged, this,
            [this](QMediaRecorder::RecorderState state) {
                if (!impl_->recording) return;
                if (state == QMediaRecorder::RecordingState) emit recordingStarted();
                if (state == QMediaRecorder::StoppedState) finishMovie();
            });
    connect(&impl_->recorder, &QMediaRecorder::errorOccurred, this,
            [this](QMediaRecorder::Error, const QString& text) {
                if (!impl_->recording) return;
                if (impl_->error.isEmpty())
                    impl_->error =
                        text.isEmpty() ? QStringLiteral("The camera couldn’t record") : text;
                // A recorder that fails before it starts never reports that it stopped.
                if (impl_->recorder.recorderState() == QMediaRecorder::StoppedState) finishMovie();
            });
}

CameraSession::~CameraSession() {
    // The camera never runs on past its owner.
    if (impl_->recording) impl_->recorder.stop();
    if (impl_->camera) impl_->camera->stop();
    impl_->session.setVideoSink(nullptr);
}

bool CameraSession::configured() const {
    return impl_->camera || impl_->microphone;
}

bool CameraSession::running() const {
    return impl_->running;
}

bool CameraSession::recording() const {
    return impl_->recording;
}

void CameraSession::startRunning() {
    impl_->stopAfterMovie = false;
    if (!configured()) {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (cameraRefused(device)) {
            emit accessRefused();
            return;
        }
        if (!device.isNull()) {
            impl_->camera = std::make_unique<QCamera>(device);
            connect(impl_->camera.get(), &QCamera::activeChanged, this, [this](bool active) {
                if (impl_->running == active) return;
                impl_->running = active;
                emit runningChanged(active);
            });
            impl_->session.setCamera(impl_->camera.get());
        }
        const QAudioDevice mic = QMediaDevices::defaultAudioInput();
        if (!mic.isNull()) {
            impl_->microphone = std::make_unique<QAudioInput>(mic);
            impl_->session.setAudioInput(impl_->microphone.get());
        }
    }
    if (!impl_->camera || impl_->camera->isActive()) return;
    // The camera's pipeline starts on the next turn of the event loop, so the caller (a click)
    // returns at once; activeChanged tells when pictures come.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (impl_->camera && !impl_->stopAfterMovie) impl_->camera->start();
        },
        Qt::QueuedConnection);
}

void CameraSession::stopRunning() {
    if (impl_->recording) {
        // Not in the middle of a movie; once the file is in, the camera stops.
        impl_->stopAfterMovie = true;
        return;
    }
    if (!impl_->camera) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (impl_->camera && !impl_->recording) impl_->camera->stop();
        },
        Qt::QueuedConnection);
}

void CameraSession::startRecording(const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.string());
    auto refuse = [&](const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, name, error] { emit recordingFinished(name, error); },
            Qt::QueuedConnection);
    };
    if (impl_->recording) return refuse(QStringLiteral("The camera is already recording"));
    std::error_code ec;
    if (std::filesystem::exists(file, ec) || std::filesystem::is_symlink(file, ec))
        return refuse(QStringLiteral("The file already exists"));
    if (!impl_->running || !impl_->camera)
        return refuse(QStringLiteral("The camera isn’t running"));
    // The movie's file is made here, exclusively: an existing file is never overwritten.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return refuse(errno == EEXIST ? QStringLiteral("The file already exists")
                                      : QStringLiteral("Can’t create the file"));
    ::close(fd);
    impl_->file = name;
    impl_->error.clear();
    impl_->recording = true;
    impl_->recorder.setMediaFormat(QMediaFormat(QMediaFormat::QuickTime));
    impl_->recorder.setOutputLocation(QUrl::fromLocalFile(name));
    impl_->recorder.record();
}

void CameraSession::stopRecording() {
    if (impl_->recording) impl_->recorder.stop();
}

void CameraSession::finishMovie() {
    if (!impl_->recording) return;
    impl_->recording = false;
    const QString file = impl_->file;
    const QString error = impl_->error;
    // A movie that failed before anything was written leaves no empty file behind.
    std::error_code ec;
    const std::filesystem::path path = file.toStdString();
    if (!error.isEmpty() && std::filesystem::exists(path, ec) &&
        std::filesystem::file_size(path, ec) == 0 && !ec)
        std::filesystem::remove(path, ec);
    // A stop that came while recording (the window closed) is carried out now the file is in.
    if (impl_->stopAfterMovie) {
        impl_->stopAfterMovie = false;
        stopRunning();
    }
    QMetaObject::invokeMethod(
        this, [this, file, error] { emit recordingFinished(file, error); }, Qt::QueuedConnection);
}

QWidget* CameraSession::createPreview(QWidget* parent) {
    auto* view = new CameraPreview(&impl_->sink, parent);
    impl_->preview = view;
    impl_->session.setVideoSink(&impl_->sink);
    return view;
}

QVideoSink* CameraSession::videoSink() {
    return &impl_->sink;
}

}  // namespace quorvant::app
