#include "app/design/Palette.hpp"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace quorvant::design {

namespace {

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

std::atomic<Appearance> currentAppearance{Appearance::light};

constexpr const char* kProperty = "quorvantAppearance";

struct Followers {
    std::mutex mutex;
    std::vector<void (*)(int)> list;
};
Followers& followers() {
    static Followers shared;
    return shared;
}

}  // namespace

QColor Palette::color(Token token, Appearance appearance) {
    const TokenValue& v = kTokens[static_cast<std::size_t>(token)];
    const bool dark = appearance == Appearance::dark;
    const std::uint32_t rgb = dark ? v.dark : v.light;
    return QColor::fromRgbF(static_cast<float>(((rgb >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((rgb >> 8) & 0xFF) / 255.0),
                            static_cast<float>((rgb & 0xFF) / 255.0),
                            static_cast<float>(dark ? v.alphaDark : v.alphaLight));
}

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
    Followers& f = followers();
    const std::lock_guard lock(f.mutex);
    for (auto* follower : f.list) follower(appearance == Appearance::dark ? 1 : 0);
}

void Palette::follow(void (*follower)(int appearance)) {
    Followers& f = followers();
    const std::lock_guard lock(f.mutex);
    if (std::find(f.list.begin(), f.list.end(), follower) == f.list.end())
        f.list.push_back(follower);
}

void Palette::unfollow(void (*follower)(int appearance)) {
    Followers& f = followers();
    const std::lock_guard lock(f.mutex);
    std::erase(f.list, follower);
}

void Palette::force(QWidget* widget, Appearance appearance) {
    widget->setProperty(kProperty, appearance == Appearance::dark ? "dark" : "light");
}

}  // namespace quorvant::design
