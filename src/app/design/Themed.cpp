// The widgets' own colours from the tokens, kept in step with the appearance. Apart from the
// colour scheme's watch of the desktop, so that a window module can use them without it.
#include <QWidget>

#include "app/design/ColorScheme.hpp"

namespace quorvant::design {

namespace {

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
