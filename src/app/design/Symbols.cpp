/*
 * Turns a symbol name into a tinted pixmap of its icon. A request goes from the name to a file
 * name in the table, then to Qt's pixmap cache, and only on a miss to the disk, where the SVG text
 * is coloured, parsed and painted. That cache is the one piece of state the calls share, and Qt
 * allows its use on the application's main thread only, so symbols are rendered there. Each
 * failure ends in a null pixmap and is not remembered, so the next paint tries again.
 */
#include "app/design/Symbols.hpp"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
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
    // Each tool's own symbol on the toolbox's cards and sidebar, and the toolbox window's own.
    {"text.magnifyingglass", "text-search.svg"},
    {"pencil.tip.crop.circle", "pen-tool.svg"},
    {"archivebox", "archive.svg"},
    {"aspectratio", "ratio.svg"},
    {"waveform", "audio-waveform.svg"},
    {"cup.and.saucer", "coffee.svg"},
    {"barcode", "barcode.svg"},
    {"01.square", "binary.svg"},
    {"person.badge.key", "key-round.svg"},
    {"envelope", "mail.svg"},
    {"sun.max", "sun.svg"},
    {"plus.forwardslash.minus", "diff.svg"},
    {"calendar", "calendar.svg"},
    {"chart.xyaxis.line", "chart-line.svg"},
    {"lock.shield", "shield-check.svg"},
    {"network", "network.svg"},
    {"sparkles", "sparkles.svg"},
    {"doc.on.clipboard", "clipboard-copy.svg"},
    {"circle.lefthalf.filled", "contrast.svg"},
    {"cart", "shopping-cart.svg"},
    {"number", "hash.svg"},
    {"calendar.badge.clock", "calendar-clock.svg"},
    {"paintbrush", "paintbrush.svg"},
    {"terminal", "terminal.svg"},
    {"calendar.badge.plus", "calendar-plus.svg"},
    {"doc.badge.arrow.up", "file-up.svg"},
    {"eraser", "eraser.svg"},
    {"quote.opening", "quote.svg"},
    {"lock.doc", "file-lock.svg"},
    {"number.square", "square-asterisk.svg"},
    {"doc.questionmark", "file-question.svg"},
    {"chart.line.uptrend.xyaxis", "trending-up.svg"},
    {"textformat.size", "a-large-small.svg"},
    {"film.stack", "clapperboard.svg"},
    {"chart.bar", "chart-column.svg"},
    {"heart", "heart.svg"},
    {"signature", "signature.svg"},
    {"globe", "globe.svg"},
    {"app.badge", "app-window.svg"},
    {"rectangle.split.2x1", "columns-2.svg"},
    {"arrow.down.right.and.arrow.up.left", "minimize-2.svg"},
    {"arrow.triangle.2.circlepath", "refresh-cw.svg"},
    {"camera.filters", "aperture.svg"},
    {"photo.badge.plus", "image-plus.svg"},
    {"eyedropper", "pipette.svg"},
    {"arrow.up.left.and.arrow.down.right", "maximize-2.svg"},
    {"square.split.2x2", "layout-grid.svg"},
    {"rotate.right", "rotate-cw-square.svg"},
    {"doc.plaintext", "receipt.svg"},
    {"curlybraces", "braces.svg"},
    {"curlybraces.square", "square-code.svg"},
    {"key", "key.svg"},
    {"ruler", "ruler.svg"},
    {"list.bullet", "list.svg"},
    {"text.justify", "text.svg"},
    {"doc.badge.gearshape", "file-cog.svg"},
    {"person.crop.rectangle.stack", "contact.svg"},
    {"textformat.123", "whole-word.svg"},
    {"text.viewfinder", "scan-text.svg"},
    {"swatchpalette", "swatch-book.svg"},
    {"photo.on.rectangle", "images.svg"},
    {"doc.text", "file-pen.svg"},
    {"doc.text.magnifyingglass", "file-search.svg"},
    {"square.grid.3x2", "layout-grid.svg"},
    {"rectangle.stack", "layers.svg"},
    {"eye.slash", "eye-off.svg"},
    {"number.circle", "stamp.svg"},
    {"percent", "percent.svg"},
    {"qrcode", "qr-code.svg"},
    {"dice", "dices.svg"},
    {"record.circle", "circle-dot.svg"},
    {"asterisk", "asterisk.svg"},
    {"pencil", "pencil.svg"},
    {"arrow.left.arrow.right", "arrow-left-right.svg"},
    {"banknote", "banknote.svg"},
    {"camera.viewfinder", "scan.svg"},
    {"tag", "tag.svg"},
    {"tray", "inbox.svg"},
    {"link", "link.svg"},
    {"rectangle.on.rectangle", "gallery-horizontal.svg"},
    {"speaker.wave.2", "volume-2.svg"},
    {"scissors", "scissors.svg"},
    {"cylinder", "database.svg"},
    {"sum", "sigma.svg"},
    {"gauge.with.dots.needle.67percent", "gauge.svg"},
    {"scribble.variable", "spline.svg"},
    {"cpu", "cpu.svg"},
    {"gearshape", "settings.svg"},
    {"macwindow.on.rectangle", "app-window-mac.svg"},
    {"rectangle.dashed.badge.record", "square-dashed.svg"},
    {"keyboard", "keyboard.svg"},
    {"gearshape.2", "cog.svg"},
    {"mic", "mic.svg"},
    {"video", "video.svg"},
    {"internaldrive", "hard-drive.svg"},
    {"exclamationmark.circle", "circle-alert.svg"},
    {"text.bubble", "message-square-text.svg"},
    {"timer", "timer.svg"},
    {"clock", "clock.svg"},
    {"tuningfork", "audio-lines.svg"},
    {"lock.rotation", "rotate-ccw-key.svg"},
    {"character.bubble", "languages.svg"},
    {"character", "type.svg"},
    {"trash", "trash-2.svg"},
    {"arrow.up.backward.and.arrow.down.forward", "expand.svg"},
    {"film", "film.svg"},
    {"eye", "eye.svg"},
    {"drop", "droplet.svg"},
    {"waveform.path", "activity.svg"},
    {"macwindow", "app-window-mac.svg"},
    {"pencil.line", "pen-line.svg"},
    {"chevron.left.slash.chevron.right", "code.svg"},
    {"list.bullet.indent", "list-tree.svg"},
    {"sidebar.left", "panel-left.svg"},
    {"chevron.right", "chevron-right.svg"},
    {"xmark.circle.fill", "circle-x.svg"},
    {"arrow.right", "arrow-right.svg"},
    {"textformat.alt", "case-sensitive.svg"},
    {"return", "corner-down-left.svg"},
    {"pin", "pin.svg"},
    {"tray.and.arrow.down", "inbox.svg"},
    {"chevron.left", "chevron-left.svg"},
    {"minus.circle", "circle-minus.svg"},
    // The PDF editor's toolbar, its tools and its find bar.
    {"arrow.uturn.backward", "undo-2.svg"},
    {"arrow.uturn.forward", "redo-2.svg"},
    {"minus.magnifyingglass", "zoom-out.svg"},
    {"plus.magnifyingglass", "zoom-in.svg"},
    {"doc.badge.ellipsis", "file-sliders.svg"},
    {"chevron.up", "chevron-up.svg"},
    {"chevron.down", "chevron-down.svg"},
    {"cursorarrow", "mouse-pointer-2.svg"},
    {"highlighter", "highlighter.svg"},
    {"underline", "underline.svg"},
    {"strikethrough", "strikethrough.svg"},
    {"note.text", "sticky-note.svg"},
    {"rectangle", "square.svg"},
    {"scribble", "pencil.svg"},
};

}  // namespace

// Scans the table from the top and compares whole names, case included, so "Plus" does not find
// "plus". Several names may lead to one file: "square.split.2x2" and "square.grid.3x2" both give
// "layout-grid.svg". The returned view points into a string literal, so it stays valid for as long
// as the program runs.
std::string_view Symbols::fileFor(std::string_view name) {
    for (const auto& [symbol, file] : kSymbols) {
        // The first matching row wins; a second row for the same name further down would have no
        // effect.
        if (symbol == name) return file;
    }
    // A default view is empty, which is what render() tests for.
    return {};
}

// The steps run from cheap to costly: table, cache, file, parser, painter. Size is in
// device-independent pixels, and the ratio says how many real pixels each of them covers, so 16 at
// a ratio of 2 is painted 32 pixels wide and still laid out as 16.
QPixmap Symbols::render(std::string_view name, const QColor& color, qreal size,
                        qreal devicePixelRatio) {
    const std::string_view file = fileFor(name);
    // Past this line the name is known to be a table row, and none of those holds a percent sign,
    // so the chained arg() calls below cannot mistake part of it for a placeholder.
    if (file.empty() || size <= 0) return {};
    // Views draw their symbols on every paint: reading and parsing the file each time would
    // cost a frame when a page of cards repaints.
    const QString key = QStringLiteral("symbol|%1|%2|%3|%4")
                            .arg(QLatin1String(name.data(), qsizetype(name.size())))
                            .arg(color.rgba(), 0, 16)
                            .arg(size)
                            .arg(devicePixelRatio);
    // The key holds everything that changes the result: opaque red "plus" at 16 and ratio 2 is
    // "symbol|plus|ffff0000|16|2". Size and ratio stay separate because 16 at 2 and 32 at 1 have
    // equally many pixels but are laid out at different sizes. Anything new that affects the
    // drawing has to join the key, or a stale pixmap would be returned.
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    const auto path = app::dataFile("icons", std::string(file));
    if (path.empty()) return {};
    QFile in(QString::fromStdString(path.string()));
    // The size is tested before anything is read, so a file over 65536 bytes is never loaded; one
    // of exactly 65536 still passes.
    if (!in.open(QIODevice::ReadOnly) || in.size() > 64 * 1024) return {};
    // The text is held in memory so that the colour can be put in before parsing; the file on disk
    // stays as it is and serves every colour.
    QByteArray svg = in.readAll();
    // The icons stroke with currentColor; solid colour here, the alpha goes on the painter.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Built only after the replacement, since the renderer takes its colours from the bytes it
    // parses here.
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};
    // Rounded up so that a fractional size is not cut short: 15 at a ratio of 1.25 is 18.75, which
    // becomes 19 pixels rather than 18.
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    // A new pixmap's contents are undefined, so without this fill stray pixels could show around
    // the strokes.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour written into the SVG has lost its alpha, so it comes back here: an alpha of 128
    // gives an opacity of about 0.5. Without it a translucent colour would be drawn solid.
    painter.setOpacity(color.alphaF());
    // The rectangle is in real pixels because the pixmap's own ratio is still 1; setting the ratio
    // earlier would scale the drawing a second time and push part of it off the edge. The drawing
    // fills the whole square, so an icon that is not square would be stretched.
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The painter has to let go of the pixmap before its ratio is changed and it is shared with
    // the cache.
    painter.end();
    // Only changes how large the pixmap counts in layout, not its pixels: the 19 pixels from above
    // at 1.25 take up 15.2.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Qt may decline the entry or drop it later to make room; the caller gets its pixmap either
    // way, and a later call draws it again.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace quorvant::design
