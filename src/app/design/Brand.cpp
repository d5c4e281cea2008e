/*
 * Loads the logo and the mark from the data files, each once and kept for the rest of the run, and
 * derives a tray-sized and a recoloured image from them.
 */
#include "app/design/Brand.hpp"

#include <QPainter>

#include "app/AppData.hpp"

namespace quorvant::design {

namespace {

std::optional<QImage> load(const char* name) {
    const auto path = app::dataFile("brand", std::string(name) + ".png");
    if (path.empty()) return std::nullopt;
    QImage image(QString::fromStdString(path.string()), "PNG");
    // The height is a divisor when the images are scaled in proportion.
    if (image.isNull() || image.height() == 0) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const std::optional<QImage>& Brand::logo() {
    static const std::optional<QImage> image = load("logo");
    return image;
}

const std::optional<QImage>& Brand::mark() {
    static const std::optional<QImage> image = load("mark");
    return image;
}

std::optional<QImage> Brand::statusImage() {
    const auto& m = mark();
    if (!m) return std::nullopt;
    // A mark of 40 × 30 becomes 20 × 15. The minimum of 1 keeps a very narrow mark from rounding
    // down to no width.
    const int width = std::max(1, m->width() * 15 / m->height());
    return m->scaled(width, 15, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage Brand::tinted(const QImage& image, const QColor& color) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // Keeps the fill in proportion to the alpha already there: a half-transparent pixel becomes a
    // half-transparent pixel of `color`.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

}  // namespace quorvant::design
