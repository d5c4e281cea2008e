#include "app/recorder/CameraSession.hpp"

#include <QWidget>

namespace quorvant::app {

class CameraSession::Impl {};

CameraSession::CameraSession(QObject* parent) : QObject(parent) {}
CameraSession::~CameraSession() = default;
bool CameraSession::configured() const {
    return false;
}
bool CameraSession::running() const {
    return false;
}
bool CameraSession::recording() const {
    return false;
}
void CameraSession::startRunning() {}
void CameraSession::stopRunning() {}
void CameraSession::startRecording(const std::filesystem::path& file) {
    emit recordingFinished(QString::fromStdString(file.string()),
                           QStringLiteral("The camera isn’t built yet."));
}
void CameraSession::stopRecording() {}
QWidget* CameraSession::createPreview(QWidget* parent) {
    return new QWidget(parent);
}

}  // namespace quorvant::app
