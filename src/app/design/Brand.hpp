// The program's own images ("logo" and "mark", PNG with alpha, drawn as templates in the
// foreground colour) and the image the tray icon uses.
#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace quorvant::design {

class Brand {
  public:
    // Loaded once on first use; nothing when the file is missing or unreadable.
    static const std::optional<QImage>& logo();
    static const std::optional<QImage>& mark();
    // The mark scaled to 15 pixels high, width in proportion; nothing without a mark.
    static std::optional<QImage> statusImage();

    // A template image drawn in one colour: its alpha kept, its colour replaced.
    static QImage tinted(const QImage& image, const QColor& color);
};

}  // namespace quorvant::design
