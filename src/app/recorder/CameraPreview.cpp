#include "app/recorder/CameraPreview.hpp"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <algorithm>
#include <mutex>
#include <utility>

namespace quorvant::app {

namespace {

// Y′CbCr to RGB in fixed point (× 256): the luma gain and offset and the chroma weights.
struct YuvWeights {
    int luma, lumaOffset, rv, gu, gv, bu;
};

YuvWeights yuvWeights(const QVideoFrameFormat& format) {
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    if (format.colorRange() == QVideoFrameFormat::ColorRange_Full)
        return bt709 ? YuvWeights{256, 0, 403, 48, 120, 475}
                     : YuvWeights{256, 0, 359, 88, 183, 454};
    return bt709 ? YuvWeights{298, 16, 459, 55, 136, 541} : YuvWeights{298, 16, 409, 100, 208, 516};
}

inline uchar clamp8(int v) {
    return uchar(std::clamp(v, 0, 255));
}

inline QRgb yuvToRgb(const YuvWeights& w, int y, int u, int v) {
    const int c = w.luma * (y - w.lumaOffset) + 128;
    const int d = u - 128;
    const int e = v - 128;
    return qRgb(clamp8((c + w.rv * e) >> 8), clamp8((c - w.gu * d - w.gv * e) >> 8),
                clamp8((c + w.bu * d) >> 8));
}

// The picture of a mapped frame of four bytes a pixel, red, green and blue at the bytes the layout
// names (whatever the machine's byte order); a null image for any other layout.
QImage fromFourBytes(const QVideoFrame& frame) {
    int r = 0, g = 0, b = 0;
    switch (frame.pixelFormat()) {
        case QVideoFrameFormat::Format_ARGB8888:
        case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        case QVideoFrameFormat::Format_XRGB8888:
            r = 1, g = 2, b = 3;
            break;
        case QVideoFrameFormat::Format_ABGR8888:
        case QVideoFrameFormat::Format_XBGR8888:
            r = 3, g = 2, b = 1;
            break;
        case QVideoFrameFormat::Format_BGRA8888:
        case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        case QVideoFrameFormat::Format_BGRX8888:
            r = 2, g = 1, b = 0;
            break;
        case QVideoFrameFormat::Format_RGBA8888:
        case QVideoFrameFormat::Format_RGBX8888:
            r = 0, g = 1, b = 2;
            break;
        default:
            return {};
    }
    if (!frame.bits(0)) return {};
    QImage image(frame.width(), frame.height(), QImage::Format_RGB32);
    for (int row = 0; row < frame.height(); ++row) {
        const uchar* in = frame.bits(0) + row * frame.bytesPerLine(0);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < frame.width(); ++x, in += 4) out[x] = qRgb(in[r], in[g], in[b]);
    }
    return image;
}

// The picture of a mapped frame in a Y′CbCr layout; a null image for any other layout.
QImage fromYuv(const QVideoFrame& frame) {
    const int width = frame.width();
    const int height = frame.height();
    const YuvWeights weights = yuvWeights(frame.surfaceFormat());
    // Where a pixel's luma and chroma are: plane, step between pixels and rows, and for chroma
    // the subsampling.
    struct Channel {
        int plane = 0;
        int offset = 0;
        int step = 1;
    };
    Channel y, u, v;
    int chromaShiftX = 1, chromaShiftY = 1;
    switch (frame.pixelFormat()) {
        case QVideoFrameFormat::Format_YUV420P:
            u = {1, 0, 1};
            v = {2, 0, 1};
            break;
        case QVideoFrameFormat::Format_YUV422P:
            u = {1, 0, 1};
            v = {2, 0, 1};
            chromaShiftY = 0;
            break;
        case QVideoFrameFormat::Format_YV12:
            u = {2, 0, 1};
            v = {1, 0, 1};
            break;
        case QVideoFrameFormat::Format_NV12:
            u = {1, 0, 2};
            v = {1, 1, 2};
            break;
        case QVideoFrameFormat::Format_NV21:
            u = {1, 1, 2};
            v = {1, 0, 2};
            break;
        case QVideoFrameFormat::Format_YUYV:
            y = {0, 0, 2};
            u = {0, 1, 4};
            v = {0, 3, 4};
            chromaShiftY = 0;
            break;
        case QVideoFrameFormat::Format_UYVY:
            y = {0, 1, 2};
            u = {0, 0, 4};
            v = {0, 2, 4};
            chromaShiftY = 0;
            break;
        default:
            return {};
    }
    for (const Channel* c : {&y, &u, &v})
        if (c->plane >= frame.planeCount() || !frame.bits(c->plane)) return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        const uchar* yRow = frame.bits(y.plane) + row * frame.bytesPerLine(y.plane) + y.offset;
        const int chromaRow = row >> chromaShiftY;
        const uchar* uRow =
            frame.bits(u.plane) + chromaRow * frame.bytesPerLine(u.plane) + u.offset;
        const uchar* vRow =
            frame.bits(v.plane) + chromaRow * frame.bytesPerLine(v.plane) + v.offset;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            const int cx = x >> chromaShiftX;
            out[x] = yuvToRgb(weights, yRow[x * y.step], uRow[cx * u.step], vRow[cx * v.step]);
        }
    }
    return image;
}

// The picture of a mapped frame in a layout QImage reads as it is (grey levels); a null image for
// any other layout.
QImage fromImageLayout(const QVideoFrame& frame) {
    const QImage::Format layout =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (layout == QImage::Format_Invalid || !frame.bits(0)) return {};
    const QImage wrapped(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0),
                         layout);
    // A copy either way: the frame's memory is given back once converted.
    return wrapped.format() == QImage::Format_RGB32 ? wrapped.copy()
                                                    : wrapped.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// What the sink's thread, the converting worker and the widget share.
struct CameraPreview::Shared {
    std::mutex lock;
    CameraPreview* widget = nullptr;  // cleared when the widget goes: nothing more is started
    QThreadPool* worker = nullptr;
    QVideoFrame waiting;  // the newest frame not yet converted
    bool converting = false;
    QImage ready;  // converted and scaled, for the widget to take
    QSize readyFrameSize;
    bool told = false;  // the widget was asked to take `ready`
    QSize target;       // the widget's size in device pixels
    Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding;

    // Any thread: keeps `frame` as the one to convert next and starts the worker if idle.
    void offer(const QVideoFrame& frame, const std::shared_ptr<Shared>& self) {
        const std::lock_guard guard(lock);
        if (!widget) return;
        waiting = frame;
        if (converting) return;
        converting = true;
        worker->start([self] { self->convertWaiting(); });
    }

    // The worker: converts the waiting frames, newest first, until there are none.
    void convertWaiting() {
        for (;;) {
            QVideoFrame frame;
            QSize size;
            Qt::AspectRatioMode aspect;
            {
                const std::lock_guard guard(lock);
                if (!widget || !waiting.isValid()) {
                    converting = false;
                    return;
                }
                frame = std::exchange(waiting, QVideoFrame());
                size = target;
                aspect = mode;
            }
            const QImage image = CameraPreview::convert(frame);
            frame = QVideoFrame();
            if (image.isNull()) continue;
            // Scaled here so that painting only copies; a change of size meanwhile is caught up
            // by the painting and the next frame.
            const QImage scaled =
                size.isEmpty() ? image : image.scaled(size, aspect, Qt::SmoothTransformation);
            const std::lock_guard guard(lock);
            if (!widget) {
                converting = false;
                return;
            }
            ready = scaled;
            readyFrameSize = image.size();
            if (!told) {
                told = true;
                QMetaObject::invokeMethod(
                    widget, [w = widget] { w->takeImage(); }, Qt::QueuedConnection);
            }
        }
    }
};

CameraPreview::CameraPreview(QVideoSink* sink, QWidget* parent)
    : QWidget(parent), shared_(std::make_shared<Shared>()) {
    worker_.setMaxThreadCount(1);
    shared_->widget = this;
    shared_->worker = &worker_;
    // Frames come on the thread that delivers them; only the shared state is touched there.
    connect(
        sink, &QVideoSink::videoFrameChanged, this,
        [shared = shared_](const QVideoFrame& frame) { shared->offer(frame, shared); },
        Qt::DirectConnection);
}

CameraPreview::~CameraPreview() {
    {
        const std::lock_guard guard(shared_->lock);
        shared_->widget = nullptr;
        shared_->waiting = QVideoFrame();
    }
    // A conversion under way ends before the widget (and the code that runs it) goes.
    worker_.clear();
    worker_.waitForDone();
}

void CameraPreview::setAspectRatioMode(Qt::AspectRatioMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    {
        const std::lock_guard guard(shared_->lock);
        shared_->mode = mode;
    }
    update();
}

void CameraPreview::takeImage() {
    {
        const std::lock_guard guard(shared_->lock);
        image_ = std::exchange(shared_->ready, QImage());
        frameSize_ = shared_->readyFrameSize;
        shared_->told = false;
    }
    update();
}

void CameraPreview::resizeEvent(QResizeEvent*) {
    const std::lock_guard guard(shared_->lock);
    shared_->target = size() * devicePixelRatioF();
}

void CameraPreview::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(frameSize_).scaled(QSizeF(size()), mode_);
    const QRectF place((width() - shown.width()) / 2, (height() - shown.height()) / 2,
                       shown.width(), shown.height());
    p.drawImage(place, image_);
}

QImage CameraPreview::convert(const QVideoFrame& source) {
    QVideoFrame frame(source);
    if (!frame.isValid() || frame.size().isEmpty()) return {};
    if (!frame.map(QVideoFrame::ReadOnly)) return {};
    QImage image;
    const auto pixels = frame.pixelFormat();
    if (pixels == QVideoFrameFormat::Format_Jpeg) {
        image.loadFromData(frame.bits(0), frame.mappedBytes(0), "JPG");
        if (!image.isNull()) image = image.convertToFormat(QImage::Format_RGB32);
    } else {
        image = fromFourBytes(frame);
        if (image.isNull()) image = fromYuv(frame);
        if (image.isNull()) image = fromImageLayout(frame);
    }
    frame.unmap();
    if (image.isNull()) return {};
    const QVideoFrameFormat format = frame.surfaceFormat();
    // The stream and the frame may each say the picture is mirrored: twice is upright again.
    const bool mirror = frame.mirrored() != format.isMirrored();
    const bool upsideDown = format.scanLineDirection() == QVideoFrameFormat::BottomToTop;
    if (mirror || upsideDown) image = image.mirrored(mirror, upsideDown);
    if (frame.rotationAngle() != QVideoFrame::Rotation0)
        image = image.transformed(QTransform().rotate(int(frame.rotationAngle())));
    return image;
}

}  // namespace quorvant::app
