// The webcam's live picture, painted by the processor from a video sink's frames.
#pragma once

#include <QImage>
#include <QThreadPool>
#include <QWidget>
#include <memory>

class QVideoFrame;
class QVideoSink;

namespace quorvant::app {

// The camera's live picture as a plain widget: the frames a QVideoSink receives are converted to
// images on the processor, off the GUI thread, and painted scaled with their aspect kept (filling
// the widget and cropped by default, or fitted inside it), mirrored or turned as the frame says.
// No OpenGL context is ever made for it, so closing the window leaves no graphics driver loaded.
// A frame that comes while the previous one is still being converted replaces the one waiting:
// only the newest is shown. Without frames nothing is painted and the parent's background shows.
class CameraPreview : public QWidget {
    Q_OBJECT
  public:
    CameraPreview(QVideoSink* sink, QWidget* parent = nullptr);
    ~CameraPreview() override;

    void setAspectRatioMode(Qt::AspectRatioMode mode);
    Qt::AspectRatioMode aspectRatioMode() const { return mode_; }
    // The size of the newest frame shown (turned as shown), empty before the first.
    QSize frameSize() const { return frameSize_; }

    // `frame` as a picture upright and the right way round, RGB32; a null image for a frame with
    // no picture or a pixel layout this can't read.
    static QImage convert(const QVideoFrame& frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Shared;
    // Takes the newest converted picture from the worker.
    void takeImage();

    std::shared_ptr<Shared> shared_;
    QThreadPool worker_;
    QImage image_;
    QSize frameSize_;
    Qt::AspectRatioMode mode_ = Qt::KeepAspectRatioByExpanding;
};

}  // namespace quorvant::app
