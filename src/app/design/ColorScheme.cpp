#include "app/design/ColorScheme.hpp"

#include <QApplication>
#include <QWidget>

namespace quorvant::design {

namespace {

std::optional<unsigned> number(const QVariant& value) {
    bool ok = false;
    const unsigned n = value.toUInt(&ok);
    return ok ? std::optional<unsigned>(n) : std::nullopt;
}

}  // namespace

Appearance ColorScheme::decide(std::optional<unsigned> portalValue, const QPalette& palette) {
    if (portalValue == 1u) return Appearance::dark;
    if (portalValue == 2u) return Appearance::light;
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

void ColorScheme::start() {
    // The desktop's own palette, before the tokens replace it, decides when the portal doesn't.
    const QPalette desktop = QApplication::palette();
    setting_.onChange = [this, desktop](const QVariant& value) {
        apply(decide(number(value), desktop));
        if (onChange) onChange();
    };
    // A short wait: a missing portal must not hold up the start. Without an answer the palette
    // decides.
    const std::optional<QVariant> value = setting_.start(500);
    apply(decide(value ? number(*value) : std::nullopt, desktop));
}

void ColorScheme::apply(Appearance appearance) {
    Palette::setCurrent(appearance);
    // What Qt draws itself (text in fields and lists, scroll bars, menus) follows too.
    QApplication::setPalette(Palette::qtPalette(appearance));
    for (QWidget* w : QApplication::topLevelWidgets()) refreshAppearance(w);
}

}  // namespace quorvant::design
