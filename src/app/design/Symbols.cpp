#include "app/design/Symbols.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <utility>

#include "app/AppData.hpp"

namespace quorvant::design {

namespace {

// Our symbol names, kept from the design, to the shipped icon files.
// Rows are only ever added; the array takes its length from them.
constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
    {"square.grid.2x2", "grid-2x2.svg"},
    {"checkmark", "check.svg"},
    {"chevron.up.chevron.down", "chevrons-up-down.svg"},
    {"magnifyingglass", "search.svg"},
    {"sparkle", "sparkle.svg"},
    // The tool categories' symbols, drawn beside each command in the palette.
    {"textformat", "type.svg"},
    {"chevron.left.forwardslash.chevron.right", "code-xml.svg"},
    {"tablecells", "table.svg"},
    {"photo", "image.svg"},
    {"doc.richtext", "file-text.svg"},
    {"paintpalette", "palette.svg"},
    {"folder", "folder.svg"},
    {"wrench.and.screwdriver", "wrench.svg"},
    {"briefcase", "briefcase.svg"},
    {"bubble.left", "message-circle.svg"},
    {"lock", "lock.svg"},
    {"play.rectangle", "square-play.svg"},
    {"person.text.rectangle", "id-card.svg"},
    {"laptopcomputer", "laptop.svg"},
    // Result views.
    {"doc.on.doc", "copy.svg"},
    {"star.fill", "star-fill.svg"},
    // The tool page.
    {"arrow.clockwise", "rotate-cw.svg"},
    {"exclamationmark.circle.fill", "circle-alert.svg"},
    {"info.circle", "info.svg"},
    {"minus", "minus.svg"},
    {"plus", "plus.svg"},
    {"xmark", "x.svg"},
    {"arrow.down.doc", "file-down.svg"},
    {"arrow.down.circle", "circle-arrow-down.svg"},
    {"exclamationmark.triangle", "triangle-alert.svg"},
    {"doc", "file.svg"},
};

}  // namespace

std::string_view Symbols::fileFor(std::string_view name) {
    for (const auto& [symbol, file] : kSymbols) {
        if (symbol == name) return file;
    }
    return {};
}

QPixmap Symbols::render(std::string_view name, const QColor& color, qreal size,
                        qreal devicePixelRatio) {
    const std::string_view file = fileFor(name);
    if (file.empty() || size <= 0) return {};
    const auto path = app::dataFile("icons", std::string(file));
    if (path.empty()) return {};
    QFile in(QString::fromStdString(path.string()));
    if (!in.open(QIODevice::ReadOnly) || in.size() > 64 * 1024) return {};
    QByteArray svg = in.readAll();
    // The icons stroke with currentColor; solid colour here, the alpha goes on the painter.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace quorvant::design
