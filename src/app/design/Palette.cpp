/*
 * Turns colour tokens into concrete light or dark colours, decides which appearance applies to a
 * widget, and builds Qt palettes from the same table. A lookup walks up from the widget to the
 * nearest forced appearance and falls back to one atomic value shared by the process. Forcing
 * writes the property that walk reads and also fills the widget's QPalette, so token lookups and
 * Qt's own drawing agree. Changing the shared value stores it first and then calls the registered
 * followers under a lock.
 */
#include "app/design/Palette.hpp"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace quorvant::design {

namespace {

// Colours are 0xRRGGBB with alpha held apart, so an entry that gives no alpha is opaque.
struct TokenValue {
    std::uint32_t light;
    std::uint32_t dark;
    double alphaLight = 1.0;
    double alphaDark = 1.0;
};

// In the order of Token.
constexpr std::array<TokenValue, 15> kTokens = {{
    {0xFFFFFF, 0x0A0A0A},              // background100
    {0xFAFAFA, 0x000000},              // background200
    {0xFFFFFF, 0x111111},              // surface
    {0xF2F2F2, 0x1A1A1A},              // gray100
    {0xEBEBEB, 0x1F1F1F},              // gray200
    {0xE6E6E6, 0x292929},              // gray300
    {0xC9C9C9, 0x454545},              // gray500
    {0x8F8F8F, 0x8F8F8F},              // gray700
    {0x666666, 0xA1A1A1},              // gray900
    {0x171717, 0xEDEDED},              // gray1000
    {0x000000, 0xFFFFFF, 0.08, 0.14},  // border
    {0x0070F3, 0x3291FF},              // blue
    {0xE5484D, 0xFF6166},              // red
    {0x16A34A, 0x3ECF8E},              // green
    {0xD97706, 0xF5A524},              // amber
}};

// Atomic, so it can be read without taking the followers' mutex.
std::atomic<Appearance> currentAppearance{Appearance::light};

constexpr const char* kProperty = "quorvantAppearance";
// The palette roles a forced widget had set for itself before it was first forced.
constexpr const char* kOwnRoles = "quorvantOwnPaletteRoles";

// Plain function pointers can be compared, which is what lets follow() refuse duplicates. Entries
// are never erased, so a follower must stay callable until the program ends.
struct Followers {
    std::mutex mutex;
    std::vector<void (*)(int)> list;
};
// Built on first use, so registering during static initialisation works whatever the order of the
// source files.
Followers& followers() {
    static Followers shared;
    return shared;
}

}  // namespace

// The token is an unchecked index into kTokens, so a new token needs its row at the same position.
// For example, border in dark is white at alpha 0.14.
QColor Palette::color(Token token, Appearance appearance) {
    const TokenValue& v = kTokens[static_cast<std::size_t>(token)];
    const bool dark = appearance == Appearance::dark;
    const std::uint32_t rgb = dark ? v.dark : v.light;
    return QColor::fromRgbF(static_cast<float>(((rgb >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((rgb >> 8) & 0xFF) / 255.0),
                            static_cast<float>((rgb & 0xFF) / 255.0),
                            static_cast<float>(dark ? v.alphaDark : v.alphaLight));
}

// The nearest forced ancestor wins, the widget itself included. A null widget, or a property
// holding some other text, gives the shared appearance; the latter ends the walk without asking
// further ancestors.
Appearance Palette::appearanceOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant forced = w->property(kProperty);
        if (!forced.isValid()) continue;
        const QString name = forced.toString();
        if (name == QLatin1String("dark")) return Appearance::dark;
        if (name == QLatin1String("light")) return Appearance::light;
        break;
    }
    return current();
}

QColor Palette::resolve(Token token, const QWidget* widget) {
    return color(token, appearanceOf(widget));
}

Appearance Palette::current() {
    return currentAppearance.load();
}
void Palette::setCurrent(Appearance appearance) {
    currentAppearance.store(appearance);
    // A follower that shares this palette (a window module linked into the same program) sets it
    // again from inside the call: told once is enough.
    thread_local bool telling = false;
    // A nested call has already stored its value; going on would lock the same non-recursive mutex
    // again on this thread. For the same reason a follower must not call follow().
    if (telling) return;
    telling = true;
    {
        Followers& f = followers();
        const std::lock_guard lock(f.mutex);
        for (auto* follower : f.list) follower(appearance == Appearance::dark ? 1 : 0);
    }
    telling = false;
}

// Registering does not call the follower: it first hears of the next setCurrent(), and must read
// current() itself for the present state.
void Palette::follow(void (*follower)(int appearance)) {
    Followers& f = followers();
    const std::lock_guard lock(f.mutex);
    if (std::find(f.list.begin(), f.list.end(), follower) == f.list.end())
        f.list.push_back(follower);
}

void Palette::force(QWidget* widget, Appearance appearance) {
    widget->setProperty(kProperty, appearance == Appearance::dark ? "dark" : "light");
    // Roles the widget set for itself stay; the rest come from the forced appearance.
    QPalette own = widget->palette();
    const QPalette tokens = qtPalette(appearance);
    const QVariant kept = widget->property(kOwnRoles);
    // The mask is taken only the first time. Afterwards the roles filled in below count as set
    // too, so a fresh mask would take them for the widget's own and a change from light to dark
    // would leave them light.
    const quint64 ownRoles = kept.isValid() ? kept.toULongLong() : own.resolveMask();
    widget->setProperty(kOwnRoles, ownRoles);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            if (ownRoles & (quint64(1) << (g * QPalette::NColorRoles + r))) continue;
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            own.setBrush(group, role, tokens.brush(group, role));
        }
    }
    widget->setPalette(own);
}

QPalette Palette::qtPalette(Appearance appearance) {
    const auto c = [appearance](Token t) { return color(t, appearance); };
    const bool dark = appearance == Appearance::dark;
    QPalette pal;
    pal.setColor(QPalette::Window, c(Token::background100));
    pal.setColor(QPalette::WindowText, c(Token::gray1000));
    pal.setColor(QPalette::Base, c(Token::background100));
    pal.setColor(QPalette::AlternateBase, c(Token::background200));
    pal.setColor(QPalette::Text, c(Token::gray1000));
    pal.setColor(QPalette::BrightText, c(Token::background100));
    pal.setColor(QPalette::PlaceholderText, c(Token::gray700));
    pal.setColor(QPalette::Button, c(Token::gray100));
    pal.setColor(QPalette::ButtonText, c(Token::gray1000));
    pal.setColor(QPalette::ToolTipBase, c(Token::surface));
    pal.setColor(QPalette::ToolTipText, c(Token::gray1000));
    pal.setColor(QPalette::Highlight, c(Token::blue));
    pal.setColor(QPalette::HighlightedText, QColor(Qt::white));
    pal.setColor(QPalette::Link, c(Token::blue));
    // The bevels Qt's styles shade scroll bars and frames with.
    pal.setColor(QPalette::Light, dark ? c(Token::gray500) : c(Token::background100));
    pal.setColor(QPalette::Midlight, c(Token::gray300));
    pal.setColor(QPalette::Mid, c(Token::gray500));
    // In dark, gray700 (0x8F8F8F) would be lighter than the window (0x0A0A0A), so the dark bevel
    // uses background200, which is black.
    pal.setColor(QPalette::Dark, dark ? c(Token::background200) : c(Token::gray700));
    pal.setColor(QPalette::Shadow, dark ? QColor(Qt::black) : c(Token::gray900));
    // setColor without a group writes every group, so this must come after the lines above or
    // disabled text would look enabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, c(Token::gray700));
    return pal;
}

std::optional<QColor> Palette::swatchOutline(const QColor& swatch, const QWidget* widget) {
    const QColor back = resolve(Token::background100, widget);
    const int near =
        std::max({std::abs(swatch.red() - back.red()), std::abs(swatch.green() - back.green()),
                  std::abs(swatch.blue() - back.blue())});
    // The largest channel difference decides. On the light background (255), a grey of 215 differs
    // by 40 and gets an outline; 214 differs by 41 and gets none. The swatch's alpha plays no
    // part.
    if (near > 40) return std::nullopt;
    return resolve(Token::gray1000, widget);
}

}  // namespace quorvant::design
