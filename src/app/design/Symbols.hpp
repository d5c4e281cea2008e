// Named symbols drawn from the openly licensed SVG icons shipped under data/icons, tinted to a
// colour when drawn.
#pragma once

#include <QColor>
#include <QPixmap>
#include <string_view>

namespace quorvant::design {

class Symbols {
  public:
    // The icon file for one of our symbol names, or empty when the name is unknown.
    static std::string_view fileFor(std::string_view name);

    // The symbol drawn `size` pixels square in `color`; a null pixmap for an unknown name or a
    // missing file.
    static QPixmap render(std::string_view name, const QColor& color, qreal size,
                          qreal devicePixelRatio = 1.0);
};

}  // namespace quorvant::design
