// Follows the desktop's light or dark preference (the freedesktop portal's
// org.freedesktop.appearance color-scheme), falling back to the lightness of Qt's palette.
#pragma once

#include <QObject>
#include <QPalette>
#include <functional>
#include <optional>

#include "app/PortalSetting.hpp"
#include "app/design/Palette.hpp"

namespace quorvant::design {

class ColorScheme : public QObject {
    Q_OBJECT
  public:
    // 1 asks for dark, 2 for light; 0, any other value or none defers to the palette's window
    // colour.
    static Appearance decide(std::optional<unsigned> portalValue, const QPalette& palette);

    // Reads the setting once, applies it and watches for changes. Quiet when no portal answers;
    // without a session bus it never touches D-Bus and the palette decides.
    void start();

    // Sets the current appearance, Qt's palette from the tokens with it, and repaints every
    // widget of the application.
    static void apply(Appearance appearance);

    // Called after a change of the desktop's preference has been applied.
    std::function<void()> onChange;

  private:
    app::PortalSetting setting_{QStringLiteral("org.freedesktop.appearance"),
                                QStringLiteral("color-scheme")};
};

// Widgets that take colours from the palette into Qt's own palette roles (text fields) refresh
// them here; widgets that paint themselves just repaint.
class Themed {
  public:
    virtual ~Themed() = default;
    virtual void applyAppearance() = 0;
};

// Calls applyAppearance() on `root` and every Themed widget under it, and sets the text and
// background colours that inkFrom and fillFrom gave again for the appearance now current.
void refreshAppearance(QWidget* root);

// Qt's text colour (WindowText) of `w` from `token`, kept in step with the appearance.
void inkFrom(QWidget* w, Token token);
// Qt's background (Window, filled automatically) of `w` from `token`, kept in step likewise.
void fillFrom(QWidget* w, Token token);

}  // namespace quorvant::design
