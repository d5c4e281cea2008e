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

constexpr const char* kInk = "quorvantInkToken";
constexpr const char* kFill = "quorvantFillToken";

void setRole(QWidget* w, QPalette::ColorRole role, Token token) {
    QPalette pal = w->palette();
    pal.setColor(role, Palette::resolve(token, w->parentWidget() ? w->parentWidget() : w));
    w->setPalette(pal);
}

// The colours a widget took from tokens, resolved again.
void recolour(QWidget* w) {
    const QVariant ink = w->property(kInk);
    if (ink.isValid()) setRole(w, QPalette::WindowText, static_cast<Token>(ink.toInt()));
    const QVariant fill = w->property(kFill);
    if (fill.isValid()) setRole(w, QPalette::Window, static_cast<Token>(fill.toInt()));
}

}  // namespace

void inkFrom(QWidget* w, Token token) {
    w->setProperty(kInk, static_cast<int>(token));
    setRole(w, QPalette::WindowText, token);
}

void fillFrom(QWidget* w, Token token) {
    w->setAutoFillBackground(true);
    w->setProperty(kFill, static_cast<int>(token));
    setRole(w, QPalette::Window, token);
}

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

void refreshAppearance(QWidget* root) {
    recolour(root);
    if (auto* themed = dynamic_cast<Themed*>(root)) themed->applyAppearance();
    for (QWidget* child : root->findChildren<QWidget*>()) {
        recolour(child);
        if (auto* themed = dynamic_cast<Themed*>(child)) themed->applyAppearance();
    }
    root->update();
    for (QWidget* child : root->findChildren<QWidget*>()) child->update();
}

}  // namespace quorvant::design
