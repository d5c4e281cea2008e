#include "app/PanelColors.hpp"

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace quorvant::app {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t trayOwner(xcb_connection_t* c) {
    // The tray of the default screen; the trays of other screens are not looked for.
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Our tray icon's own window, which the tray manager takes into its tray (Qt's X11 tray icon is
// a window of its own); none before the icon is shown.
xcb_window_t trayIconWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const bool trayIcon = w->objectName() == QLatin1String("QSystemTrayIconSys") ||
                              qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0;
        if (trayIcon && w->internalWinId()) return static_cast<xcb_window_t>(w->internalWinId());
    }
    return XCB_WINDOW_NONE;
}

xcb_window_t parentOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t* root = nullptr) {
    std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    if (root) *root = tree->root;
    return tree->parent;
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The colour most of `window`'s pixels show within `area` (its own coordinates), leaving out
// `skip`: the tray's ground rather than the other icons on it. Nothing when no pixel is left or
// the window can't be read.
std::optional<QColor> commonColour(xcb_connection_t* c, xcb_window_t window, QRect area,
                                   QRect skip) {
    if (area.isEmpty() || !viewable(c, window)) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry || geometry->depth < 24) return std::nullopt;
    area &= QRect(0, 0, geometry->width, geometry->height);
    if (area.isEmpty()) return std::nullopt;
    std::unique_ptr<xcb_get_image_reply_t, FreeReply> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), ~0u),
        nullptr));
    const int w = area.width(), h = area.height();
    // 32 bits a pixel, blue first, on every server this program meets.
    if (!image || xcb_get_image_data_length(image.get()) < w * h * 4) return std::nullopt;
    const uint8_t* bytes = xcb_get_image_data(image.get());
    std::map<QRgb, int> counts;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (skip.contains(area.x() + x, area.y() + y)) continue;
            const uint8_t* px = bytes + (static_cast<std::size_t>(y) * w + x) * 4;
            ++counts[qRgb(px[2], px[1], px[0])];
        }
    }
    if (counts.empty()) return std::nullopt;
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor(most->first);
}

// What the tray shows around our icon once the tray manager took it in: the nearest window
// holding the icon that is larger than it, read where the icon is not.
std::optional<QColor> aroundEmbeddedIcon(xcb_connection_t* c) {
    const xcb_window_t icon = trayIconWindow();
    if (icon == XCB_WINDOW_NONE) return std::nullopt;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t above = parentOf(c, icon, &root);
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> own(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr));
    if (!own) return std::nullopt;
    // Not taken in yet while the icon is a window of the screen's own.
    for (int level = 0; level < 4 && above != XCB_WINDOW_NONE && above != root; ++level) {
        std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, icon, above, 0, 0),
                                            nullptr));
        if (!at) return std::nullopt;
        const QRect iconArea(at->dst_x, at->dst_y, own->width, own->height);
        // A margin of the icon's size on each side is the tray's ground near the icon.
        const QRect near = iconArea.adjusted(-own->width, -own->height, own->width, own->height);
        if (auto colour = commonColour(c, above, near, iconArea)) return colour;
        above = parentOf(c, above);
    }
    return std::nullopt;
}

}  // namespace

bool trayIconEmbedded() {
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    const xcb_window_t icon = trayIconWindow();
    if (icon == XCB_WINDOW_NONE) return false;
    xcb_window_t root = XCB_WINDOW_NONE;
    const xcb_window_t parent = parentOf(c, icon, &root);
    return parent != XCB_WINDOW_NONE && parent != root;
}

std::optional<QColor> panelBackgroundColor() {
    xcb_connection_t* c = x11Connection();
    if (!c) return std::nullopt;
    if (auto around = aroundEmbeddedIcon(c)) return around;
    // Before the icon is taken in: the tray manager's window, where it is one on the screen
    // (some trays own the selection with a tiny window of no colour, which says nothing).
    const xcb_window_t tray = trayOwner(c);
    if (tray == XCB_WINDOW_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, tray), nullptr));
    if (!geometry || geometry->width < 8 || geometry->height < 8) return std::nullopt;
    // A strip along the top edge is enough to tell a light tray from a dark one.
    return commonColour(c, tray, QRect(0, 0, std::min<int>(geometry->width, 256), 4), QRect());
}

std::optional<QColor> panelTextColor() {
    xcb_connection_t* c = x11Connection();
    if (!c) return std::nullopt;
    const xcb_atom_t colors = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (colors == XCB_ATOM_NONE) return std::nullopt;
    const xcb_window_t tray = trayOwner(c);
    if (tray == XCB_WINDOW_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> value(xcb_get_property_reply(
        c, xcb_get_property(c, 0, tray, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    // Red, green and blue of the text colour, each 0–65535 in a 32-bit cardinal.
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) < 12)
        return std::nullopt;
    const auto* rgb = static_cast<const uint32_t*>(xcb_get_property_value(value.get()));
    return QColor::fromRgba64(static_cast<quint16>(rgb[0]), static_cast<quint16>(rgb[1]),
                              static_cast<quint16>(rgb[2]));
}

}  // namespace quorvant::app
