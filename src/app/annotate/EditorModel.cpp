/*
 * Holds the state of an annotation edit, which is the base image, the marks over it, the gesture
 * in progress and the undo history, and reads and writes the image files. The setters store a
 * value and emit changed; edits of the image or the marks also raise revision_, which tells views
 * and markSaved what is new. Whoever appends a mark calls snapshot first, while pixelate, crop and
 * erase take their own. An erase is computed on a worker from copies, and its result returns
 * through onMain to fillArrived, which applies it only if it still fits. For export, render draws
 * the marks into a separate image.
 */
#include "app/annotate/EditorModel.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

#include "app/OnMain.hpp"
#include "app/annotate/Work.hpp"
#include "base/Temporary.hpp"
#include "base/ToolError.hpp"
#include "core/headless/Headless.hpp"
#include "platform/img/Img.hpp"
#include "tools/intelligence/Inpaint.hpp"

namespace quorvant::app::annotate {

namespace {

// The image layer's copy of `image` (straight RGBA); none for a null image.
std::optional<Image> toImg(const QImage& image) {
    const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull()) return std::nullopt;
    // Widening before multiplying keeps the size of a large image from overflowing int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(straight.width()) * straight.height() *
                                   4);
    // Rows are copied one by one into a buffer without gaps, so it doesn't depend on QImage's line
    // length. In a 3 by 2 image the second row starts at byte 12.
    for (int y = 0; y < straight.height(); ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * straight.width() * 4,
                    straight.constScanLine(y), static_cast<std::size_t>(straight.width()) * 4);
    return Img::fromRgba(straight.width(), straight.height(), rgba);
}

// A PNG (what screenshots are) in sRGB or without a profile, through Qt's own reader: opening a
// screenshot then doesn't start libvips, whose loaders and threads would stay in the tray program
// for good. None when Qt can't read it as such; the image layer reads it then.
std::optional<QImage> qtPng(const Path& file) {
    QImageReader reader(QString::fromStdString(file.string()), "png");
    reader.setAutoTransform(true);
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    // Checked before decoding, so an image over the budget isn't unpacked here. The product is
    // taken in 64 bits, as 50000 by 50000 is already too much for an int.
    if (!size.isValid() ||
        static_cast<std::int64_t>(size.width()) * size.height() > Img::kPixelBudget)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    // An invalid colour space means the file names none and is accepted. Any other profile is left
    // to the image layer.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// Built on first use and shared. The order matters: the first colour is a new model's default, and
// the toolbar numbers its swatches by position.
const std::array<QColor, 6>& EditorModel::colors() {
    static const std::array<QColor, 6> list{
        QColor::fromRgbF(0.9f, 0.28f, 0.3f),   QColor::fromRgbF(0.0f, 0.44f, 0.95f),
        QColor::fromRgbF(0.09f, 0.64f, 0.29f), QColor::fromRgbF(0.96f, 0.75f, 0.1f),
        QColor::fromRgbF(0.09f, 0.09f, 0.09f), QColor::fromRgbF(1.0f, 1.0f, 1.0f)};
    return list;
}

double EditorModel::blockSize(QSizeF size) {
    // A shorter side of 1080 gives blocks of 21.6 pixels; one of 300 would give 6 and gets the
    // minimum of 8.
    return std::max(std::min(size.width(), size.height()) / 50, 8.0);
}

// Flags the pixels under a brush stroke, row by row, with pixel (x, y) at y * width + x. The
// stroke is made of discs stamped along each segment, close enough to overlap. Without points or
// with an empty size nothing is flagged.
std::vector<bool> EditorModel::eraseMask(int width, int height, const std::vector<QPointF>& points,
                                         double radius) {
    std::vector<bool> mask(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0));
    if (points.empty() || width <= 0 || height <= 0 || !std::isfinite(radius)) return mask;
    const double spacing = std::max(radius * 0.5, 1.0);
    const double r2 = radius * radius;
    const auto whole = [](double v) {
        // Far-off points flag nothing; clamping keeps the conversion defined.
        return static_cast<long long>(std::clamp(v, -1e12, 1e12));
    };
    // The centres are whole pixels, so cutting the radius to 9 from 9.7 loses nothing: no whole
    // offset lies between them. The exact radius still decides in r2.
    const long long ri = whole(radius);
    auto stamp = [&](QPointF c) {
        if (!std::isfinite(c.x()) || !std::isfinite(c.y())) return;
        const long long cx = whole(c.x()), cy = whole(c.y());
        // Cutting the square to the image keeps the index valid. For a disc wholly outside, the
        // start passes the end and the loops don't run.
        const long long top = std::max(cy - ri, 0LL), bottom = std::min(cy + ri, height - 1LL);
        const long long left = std::max(cx - ri, 0LL), right = std::min(cx + ri, width - 1LL);
        for (long long row = top; row <= bottom; ++row)
            for (long long col = left; col <= right; ++col) {
                const double dx = static_cast<double>(col - cx), dy = static_cast<double>(row - cy);
                if (dx * dx + dy * dy <= r2)
                    mask[static_cast<std::size_t>(row * width + col)] = true;
            }
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF a = points[i];
        // The last point is paired with itself, which gives length 0 and one stamp. That also
        // covers a stroke of a single point.
        const QPointF b = i + 1 < points.size() ? points[i + 1] : points[i];
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        // A radius of 9 gives a spacing of 4.5, so points 18 apart get four stamps, at 0, 4.5, 9
        // and 13.5. The end itself is stamped as the next segment's start.
        const long long k = std::max(1LL, std::isfinite(length) ? whole(length / spacing) : 1LL);
        for (long long j = 0; j < k; ++j) stamp(a + d * (static_cast<double>(j) / k));
    }
    return mask;
}

// The base is converted to premultiplied ARGB32 because pixelate reads its lines directly as QRgb
// values.
EditorModel::EditorModel(QImage image, std::optional<Path> source, QObject* parent)
    : QObject(parent),
      base_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
      color_(colors()[0]),
      source_(std::move(source)) {}

void EditorModel::setTool(EditTool tool) {
    tool_ = tool;
    emit changed();
}

void EditorModel::setColor(const QColor& color) {
    color_ = color;
    emit changed();
}

void EditorModel::setDraft(std::optional<Mark> draft) {
    draft_ = std::move(draft);
    emit changed();
}

void EditorModel::setDragRect(std::optional<QRectF> rect) {
    dragRect_ = rect;
    emit changed();
}

void EditorModel::setBrush(std::vector<QPointF> brush) {
    brush_ = std::move(brush);
    emit changed();
}

void EditorModel::setEditingText(std::optional<EditingText> editing) {
    editingText_ = std::move(editing);
    emit changed();
}

void EditorModel::setEditingString(const QString& text) {
    // Without an open text there is nothing to change; typing alone can't open one.
    if (!editingText_) return;
    editingText_->text = text;
    emit changed();
}

// Takes no snapshot itself: the caller has to do that first, or undo would skip past this mark to
// an older state.
void EditorModel::appendMark(Mark mark) {
    marks_.push_back(std::move(mark));
    ++revision_;
    emit changed();
}

void EditorModel::setBase(QImage image) {
    base_ = std::move(image);
    ++revision_;
    emit changed();
}

// One more than the largest number in use, not the count: marks 1, 2 and 5 give 6, and no counters
// give 1. After an undo the removed number is handed out again.
std::int64_t EditorModel::nextCounter() const {
    std::optional<std::int64_t> largest;
    for (const Mark& m : marks_)
        if (m.kind == MarkKind::counter) largest = std::max(largest.value_or(m.number), m.number);
    return largest ? *largest + 1 : 1;
}

void EditorModel::markSaved() {
    // The revision only grows, even on undo, so stepping back after a save doesn't return to the
    // saved number.
    savedRevision_ = revision_;
    emit changed();
}

void EditorModel::snapshot() {
    // QImage shares its pixels until one copy is written to, so an entry costs little while the
    // base stays the same. The serial names the entry for fillArrived.
    undoStack_.push_back({base_, marks_, nextSerial_++});
    // Over the limit the oldest entry goes, and with it the way back to that state.
    if (undoStack_.size() > undoLimit) undoStack_.erase(undoStack_.begin());
}

void EditorModel::undo() {
    if (undoStack_.empty()) return;
    State last = std::move(undoStack_.back());
    undoStack_.pop_back();
    base_ = std::move(last.base);
    marks_ = std::move(last.marks);
    // Raised and not set back: the contents differ from what the canvas last drew, so the number
    // has to be new.
    ++revision_;
    emit changed();
}

void EditorModel::pixelate(QRectF rect) {
    const double w = base_.width(), h = base_.height();
    const QRectF r = rect.normalized().intersected(QRectF(0, 0, w, h));
    // Written as negations so that a NaN size is refused too.
    if (!(r.width() > 2) || !(r.height() > 2)) return;
    snapshot();
    const double block = blockSize(size());
    // Pixels whose centres lie in the region; blocks counted from its bottom-left corner.
    const int x0 = static_cast<int>(std::ceil(r.left() - 0.5));
    // Region edges 10.3 and 20.7 give pixels 10 to 20, whose centres run from 10.5 to 20.5. The
    // limit keeps rounding from stepping past the image.
    const int x1 = std::min(static_cast<int>(std::ceil(r.right() - 0.5)), base_.width());
    const int y0 = static_cast<int>(std::ceil(r.top() - 0.5));
    const int y1 = std::min(static_cast<int>(std::ceil(r.bottom() - 0.5)), base_.height());
    if (x0 >= x1 || y0 >= y1) return;
    const auto column = [&](int x) { return static_cast<int>((x + 0.5 - r.left()) / block); };
    const auto row = [&](int y) { return static_cast<int>((r.bottom() - (y + 0.5)) / block); };
    // The rightmost pixel has the highest column and, as rows count upward from the bottom, the
    // top line has the highest row; together they size the table.
    const int columns = column(x1 - 1) + 1, rows = row(y0) + 1;
    struct Sum {
        // n is counted and not computed because blocks at the region's right and top edges may be
        // cut short.
        std::uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
    };
    std::vector<Sum> sums(static_cast<std::size_t>(columns) * rows);
    // The undo history still refers to the old base, so the averages go into a copy.
    QImage out = base_.copy();
    if (out.isNull()) return;
    // All sums are complete before the second pass writes, since both work on the same image.
    for (int y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
            Sum& s = sums[static_cast<std::size_t>(row(y)) * columns + column(x)];
            s.a += qAlpha(line[x]);
            s.r += qRed(line[x]);
            s.g += qGreen(line[x]);
            s.b += qBlue(line[x]);
            ++s.n;
        }
    }
    for (int y = y0; y < y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const Sum& s = sums[static_cast<std::size_t>(row(y)) * columns + column(x)];
            const auto mean = [&](std::uint64_t v) {
                // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 =
                // 2. The count can't be zero, as each pixel written here was added to its block in
                // the first pass.
                return static_cast<int>((v + s.n / 2) / s.n);
            };
            line[x] = qRgba(mean(s.r), mean(s.g), mean(s.b), mean(s.a));
        }
    }
    setBase(std::move(out));
}

void EditorModel::crop(QRectF rect) {
    const QRectF n = rect.normalized();
    if (!std::isfinite(n.left()) || !std::isfinite(n.top()) || !std::isfinite(n.right()) ||
        !std::isfinite(n.bottom()))
        return;
    // Edges move outward to whole pixels and are then held inside the image: 10.4 to 50.2 becomes
    // 10 to 51, 41 pixels wide.
    const double left = std::max(std::floor(n.left()), 0.0);
    const double top = std::max(std::floor(n.top()), 0.0);
    const double right = std::min(std::ceil(n.right()), static_cast<double>(base_.width()));
    const double bottom = std::min(std::ceil(n.bottom()), static_cast<double>(base_.height()));
    if (!(right - left > 8) || !(bottom - top > 8)) return;
    const QRect cut(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top));
    QImage image = base_.copy(cut);
    // A failed copy returns before the snapshot, so the history gets no entry for a crop that
    // didn't happen.
    if (image.isNull()) return;
    snapshot();
    // Marks are kept in image pixels, so they move with the new corner: with a cut at (10, 15), a
    // point at (30, 40) goes to (20, 25). This happens before setBase signals, so listeners see
    // image and marks already matching.
    for (Mark& m : marks_) m = m.offset(-left, -top);
    ++revision_;
    setBase(std::move(image));
}

void EditorModel::erase(const std::vector<QPointF>& points, double radius) {
    if (points.empty()) return;
    // Counts the fills under way; fillArrived lowers it again for each one, whether it is used or
    // not.
    ++fills_;
    // Shares the base's pixels and cache key, which later shows whether the model still holds the
    // same image.
    const QImage started = base_;
    snapshot();
    const std::uint64_t serial = undoStack_.back().serial;
    emit changed();
    QPointer<EditorModel> self(this);
    // The worker touches only its captured copies. `self` is passed through and first used on the
    // main thread, where the model may have gone in the meantime.
    workers().run([self, started, points, radius, serial](std::stop_token) {
        const QImage rgba = started.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QImage filled;
        if (!rgba.isNull()) {
            Inpaint::Pixels pixels{rgba.width(), rgba.height(), {}};
            pixels.rgba.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
            for (int y = 0; y < pixels.height; ++y)
                std::memcpy(pixels.rgba.data() + static_cast<std::size_t>(y) * pixels.width * 4,
                            rgba.constScanLine(y), static_cast<std::size_t>(pixels.width) * 4);
            const auto mask = eraseMask(pixels.width, pixels.height, points, radius);
            if (auto result = Inpaint::fill(pixels, mask)) {
                QImage image(result->width, result->height, QImage::Format_RGBA8888_Premultiplied);
                if (!image.isNull()) {
                    for (int y = 0; y < result->height; ++y)
                        std::memcpy(
                            image.scanLine(y),
                            result->rgba.data() + static_cast<std::size_t>(y) * result->width * 4,
                            static_cast<std::size_t>(result->width) * 4);
                    filled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                }
            }
        }
        // Sent even when the fill failed and `filled` is null; otherwise fills_ would never come
        // down.
        onMain([self, serial, key = started.cacheKey(), filled] {
            if (self) self->fillArrived(serial, key, filled);
        });
    });
}

// A fill belongs to the image it started from: after a crop, a pixelate or an undo of the erase
// it would paint over other content (or bring back what the person undid), so it is dropped.
void EditorModel::fillArrived(std::uint64_t snapshotSerial, qint64 startedFrom, QImage filled) {
    --fills_;
    const bool erasePending =
        std::any_of(undoStack_.begin(), undoStack_.end(),
                    [&](const State& s) { return s.serial == snapshotSerial; });
    // Both checks are needed. Undoing the erase brings back the very image it started from, with
    // the same cache key, so only the missing undo entry tells; a crop or a pixelate leaves the
    // entry but changes the key.
    if (!filled.isNull() && erasePending && base_.cacheKey() == startedFrom) {
        setBase(std::move(filled));
    } else {
        // The count of running fills has changed even if the image hasn't, so listeners still need
        // the signal.
        emit changed();
    }
}

QImage EditorModel::render() const {
    QImage out = base_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    // Its own pixels: drawing must not reach the base that the history shares.
    out.detach();
    if (out.constBits() == base_.constBits()) out = out.copy();
    QPainter painter(&out);
    // Drawn in list order, so later marks lie on top. The draft and an open text aren't part of
    // the result.
    for (const Mark& m : marks_) m.draw(painter);
    painter.end();
    return out;
}

QString EditorModel::proposedName(const QDate& utcToday) const {
    if (!source_) return QStringLiteral("Screenshot ") + utcToday.toString(Qt::ISODate) + ".png";
    // Only the last suffix is replaced: "holiday.v2.jpg" becomes "holiday.v2-edited.png". The
    // added ending keeps the proposal from naming the source itself.
    return QFileInfo(QString::fromStdString(source_->filename().string())).completeBaseName() +
           QStringLiteral("-edited.png");
}

// Returns the reason for a failure, or nothing on success. The image is written in full under a
// temporary name and then renamed, so a failed write leaves an existing file at `to` as it was.
std::optional<QString> EditorModel::write(const QImage& image, const Path& to) {
    const std::string extension = to.extension().string();
    // The format the name says (PNG for a name without one); a suffix no format has is refused
    // before anything is written.
    ImageType type;
    try {
        // The extension includes its dot: ".jpg" gives "jpg", while an empty one or a lone dot
        // falls back to PNG.
        type = Img::type(extension.size() > 1 ? extension.substr(1) : std::string("png"));
        Img::checkWritable(type);
    } catch (const std::exception& e) {
        return QString::fromStdString(headless::failureText(e));
    }
    // In the target's own folder, because rename can't move a file across file systems.
    const Path temporary = quorvant::temporary::name(to.parent_path(), ".part");
    // O_EXCL refuses a name that already exists, so another file is never overwritten by the
    // temporary one.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    try {
        const std::optional<Image> img = toImg(image);
        if (!img) throw ToolError::failed("There is no image to write.");
        // The type is passed explicitly, as the temporary name's suffix doesn't tell the format.
        Img::write(*img, temporary, type, 0.92, false, {}, to.filename().string());
        if (::rename(temporary.c_str(), to.c_str()) != 0)
            throw ToolError::failed(std::strerror(errno));
    } catch (const std::exception& e) {
        ::unlink(temporary.c_str());
        return QString::fromStdString(headless::failureText(e));
    }
    return std::nullopt;
}

QByteArray EditorModel::pngData(const QImage& image) {
    const std::optional<Image> img = toImg(image);
    // An empty result stands for failure; the view's copy checks for it.
    if (!img) return {};
    const std::vector<std::uint8_t> png = Img::pngData(*img);
    return QByteArray(reinterpret_cast<const char*>(png.data()),
                      static_cast<qsizetype>(png.size()));
}

std::optional<QImage> EditorModel::load(const Path& file) {
    // Qt's reader gets the first try, and what it declines goes to the image layer. Failures
    // there, thrown or returned, all come out as no image.
    if (std::optional<QImage> png = qtPng(file)) return png;
    try {
        const Image image = Img::load(file);
        const auto pixels = Img::premultipliedRgba(image);
        if (!pixels) return std::nullopt;
        QImage out(image.width(), image.height(), QImage::Format_RGBA8888_Premultiplied);
        if (out.isNull()) return std::nullopt;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.scanLine(y),
                        pixels->data() + static_cast<std::size_t>(y) * image.width() * 4,
                        static_cast<std::size_t>(image.width()) * 4);
        return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quorvant::app::annotate
