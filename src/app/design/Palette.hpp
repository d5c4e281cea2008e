// The design system's colour tokens: each has a light and a dark value, picked when a widget is
// drawn from the appearance it is forced into, else the desktop's colour scheme.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <optional>

class QWidget;

namespace quorvant::design {

enum class Appearance { light, dark };

enum class Token {
    background100,
    background200,
    surface,
    gray100,
    gray200,
    gray300,
    gray500,
    gray700,
    gray900,
    gray1000,
    border,
    blue,
    red,
    green,
    amber,
};

class Palette {
  public:
    static QColor color(Token token, Appearance appearance);
    // The colour for `widget`: a widget (or an ancestor) with the dynamic property
    // "quorvantAppearance" set to "dark" or "light" gets that appearance; every other value, and
    // no property at all, follows the application's current appearance.
    static QColor resolve(Token token, const QWidget* widget);
    static Appearance appearanceOf(const QWidget* widget);

    static Appearance current();
    static void setCurrent(Appearance appearance);
    // A window module keeps a palette of its own: `follower` hears every later change first (0
    // light, 1 dark), before any window is repainted.
    static void follow(void (*follower)(int appearance));

    // Forces `widget` and its children into one appearance, Qt's own drawing (text fields,
    // lists, scroll bars) included.
    static void force(QWidget* widget, Appearance appearance);

    // Qt's palette roles from the tokens, for what Qt draws itself: text and its fields, lists,
    // scroll bars, menus and tips.
    static QPalette qtPalette(Appearance appearance);

    // The outline a colour swatch on `widget` needs to be seen: the other tone's ink when the
    // swatch is (nearly) the window's own background colour, else nothing.
    static std::optional<QColor> swatchOutline(const QColor& swatch, const QWidget* widget);
};

}  // namespace quorvant::design
