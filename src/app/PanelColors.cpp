#include "app/PanelColors.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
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

}  // namespace

std::optional<QColor> panelBackgroundColor() {
    xcb_connection_t* c = x11Connection();
    if (!c) return std::nullopt;
    const xcb_window_t tray = trayOwner(c);
    if (tray == XCB_WINDOW_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, tray), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, tray), nullptr));
    if (!geometry || geometry->depth < 24 || geometry->width == 0 || geometry->height == 0)
        return std::nullopt;
    // A strip along the top edge is enough to tell a light tray from a dark one.
    const uint16_t w = std::min<uint16_t>(geometry->width, 256);
    const uint16_t h = std::min<uint16_t>(geometry->height, 4);
    std::unique_ptr<xcb_get_image_reply_t, FreeReply> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, tray, 0, 0, w, h, ~0u), nullptr));
    // 32 bits a pixel, blue first, on every server this program meets.
    if (!image || xcb_get_image_data_length(image.get()) < w * h * 4) return std::nullopt;
    const uint8_t* bytes = xcb_get_image_data(image.get());
    unsigned long r = 0, g = 0, b = 0;
    const unsigned long n = static_cast<unsigned long>(w) * h;
    for (unsigned long i = 0; i < n; ++i) {
        b += bytes[i * 4];
        g += bytes[i * 4 + 1];
        r += bytes[i * 4 + 2];
    }
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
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
