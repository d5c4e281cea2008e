/*
 * Grabs key combinations on the X root window, so that a press reaches the program whichever
 * window has the focus, and runs an action for it. HotKey::make turns a keysym into a keycode,
 * grabs it and enters the key in the Registry, whose event filter matches later presses against
 * its entries and queues the action on Qt's event loop. Destroying a HotKey removes its entry and
 * releases its grabs. A QGuiApplication running on X11 has to exist before a key can be made.
 */
#include "platform/hotkeys/HotKey.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <map>
#include <vector>

namespace quorvant::hotkeys {

namespace {

constexpr std::uint32_t kNumLock = 0xff7f;

// Qt owns this connection, so it is never closed here. Null without an application object or when
// Qt runs on another platform than X11.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Control with alt, for example, gives 0x04 | 0x08 = 0x0c.
std::uint16_t xMask(unsigned modifiers) {
    std::uint16_t m = 0;
    if (modifiers & shift) m |= XCB_MOD_MASK_SHIFT;
    if (modifiers & control) m |= XCB_MOD_MASK_CONTROL;
    if (modifiers & alt) m |= XCB_MOD_MASK_1;
    if (modifiers & super) m |= XCB_MOD_MASK_4;
    return m;
}

// The modifier bit that NumLock sets on this server (usually Mod2).
std::uint16_t numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols) {
    std::uint16_t mask = 0;
    xcb_keycode_t* numCodes = xcb_key_symbols_get_keycode(symbols, kNumLock);
    auto* reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (reply && numCodes) {
        // The reply is eight rows of perModifier keycodes, and row n belongs to modifier bit 1 <<
        // n. With four per row, NumLock's code at index 17 is in row 4, which gives 0x10 (Mod2). A
        // zero code is an unused slot.
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int mod = 0; mod < 8 && !mask; ++mod) {
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = codes[mod * perModifier + k];
                for (xcb_keycode_t* n = numCodes; code && *n != XCB_NO_SYMBOL; ++n)
                    if (*n == code) mask = static_cast<std::uint16_t>(1u << mod);
            }
        }
    }
    free(reply);
    free(numCodes);
    return mask ? mask : static_cast<std::uint16_t>(XCB_MOD_MASK_2);
}

}  // namespace

// Every live hot key by id, and the one filter on Qt's connection that finds them.
class Registry : public QAbstractNativeEventFilter {
  public:
    static Registry& shared() {
        // Made on first use, when qGuiApp must already exist, and never deleted, so the installed
        // filter stays valid.
        static Registry* r = [] {
            auto* made = new Registry;
            qGuiApp->installNativeEventFilter(made);
            return made;
        }();
        return *r;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client, so it is masked off before the
        // comparison.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        for (auto& [id, key] : keys) {
            // Lock bits are dropped before comparing: with NumLock on 0x10, a state of 0x1c
            // becomes 0x0c and matches a control and alt key, while an added shift (0x0d) does
            // not.
            const std::uint16_t relevant = press->state & ~key->lockMask_;
            if (key->keycode_ != press->detail || relevant != key->mask_) continue;
            lastTime = press->time;
            // Left to Qt as well, so that it takes the press's time as the latest user action
            // and a window activated now is not held back as stealing focus.
            auto action = key->action_;
            // Queued, so the action runs after this loop has ended and may itself create or
            // destroy hot keys. It works on its own copy, which outlives the HotKey.
            QMetaObject::invokeMethod(
                qGuiApp, [action] { action(); }, Qt::QueuedConnection);
            return false;
        }
        return false;
    }

    // Not owning: make adds a key once its grabs succeed, and the destructor takes it out. Nothing
    // locks this map.
    std::map<std::uint32_t, HotKey*> keys;
    std::uint32_t nextID = 1;
    std::uint32_t lastTime = XCB_CURRENT_TIME;
};

// Code 8 with modifiers 0x0300 gives 'c' with control and shift. A key code outside the table
// gives nothing; modifier bits not tested below are ignored.
std::optional<KeyCombo> fromCarbon(std::uint32_t keyCode, std::uint32_t modifiers) {
    static const std::map<std::uint32_t, std::uint32_t> keysyms = {
        {49, 0x20}, {36, 0xff0d}, {123, 0xff51}, {124, 0xff53}, {126, 0xff52}, {125, 0xff54},
        {0, 'a'},   {11, 'b'},    {8, 'c'},      {2, 'd'},      {14, 'e'},     {3, 'f'},
        {5, 'g'},   {4, 'h'},     {34, 'i'},     {38, 'j'},     {40, 'k'},     {37, 'l'},
        {46, 'm'},  {45, 'n'},    {31, 'o'},     {35, 'p'},     {12, 'q'},     {15, 'r'},
        {1, 's'},   {17, 't'},    {32, 'u'},     {9, 'v'},      {13, 'w'},     {7, 'x'},
        {16, 'y'},  {6, 'z'},     {53, 0xff1b},  {48, 0xff09},  {51, 0xff08}};
    auto it = keysyms.find(keyCode);
    if (it == keysyms.end()) return std::nullopt;
    unsigned mods = 0;
    // Command and Control both become Control: there is no command key here.
    if (modifiers & 0x0100) mods |= control;
    if (modifiers & 0x1000) mods |= control;
    if (modifiers & 0x0200) mods |= shift;
    if (modifiers & 0x0800) mods |= alt;
    return KeyCombo{it->second, mods};
}

bool available() {
    // An X11 program under a Wayland compositor sees only its own windows' keys.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland"))
        return false;
    return connection() != nullptr;
}

QString unavailableReason() {
    return QStringLiteral("Global hot keys need an X11 session.");
}

// Null when hot keys are unavailable, the keysym is on no key, or any of the grabs is refused. The
// caller owns the result, and the hot key lasts as long as it does.
std::unique_ptr<HotKey> HotKey::make(KeyCombo combo, std::function<void()> action) {
    if (!available()) return nullptr;
    xcb_connection_t* c = connection();
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return nullptr;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, combo.keysym);
    const std::uint16_t numLock = numLockMask(c, symbols);
    const xcb_keycode_t keycode = codes ? codes[0] : XCB_NO_SYMBOL;
    free(codes);
    xcb_key_symbols_free(symbols);
    if (keycode == XCB_NO_SYMBOL) return nullptr;

    Registry& registry = Registry::shared();
    std::unique_ptr<HotKey> key(new HotKey);
    key->id_ = registry.nextID++;
    key->keycode_ = keycode;
    key->mask_ = xMask(combo.modifiers);
    key->lockMask_ = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock);
    key->action_ = std::move(action);

    const xcb_window_t root = rootWindow(c);
    // X matches a grab's modifiers exactly, so each lock state needs its own grab: mask 0x0c with
    // NumLock on 0x10 takes 0x0c, 0x0e, 0x1c and 0x1e.
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                      static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t extra : variants)
        cookies.push_back(xcb_grab_key_checked(c, 1, root, key->mask_ | extra, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Checked one by one: a combination another client holds answers BadAccess, and then the
    // variants we did get are let go again.
    bool refused = false;
    // The loop goes on after a refusal so that every reply is collected and every error freed.
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;
            free(error);
        }
    }
    if (refused) {
        // Only our own grabs can be released: an ungrab of a key another client holds does
        // nothing to that client's grab.
        for (std::uint16_t extra : variants) xcb_ungrab_key(c, keycode, root, key->mask_ | extra);
        xcb_flush(c);
        // Tells the destructor that there is no grab left to release.
        key->keycode_ = 0;
        return nullptr;
    }
    xcb_flush(c);
    registry.keys[key->id_] = key.get();
    return key;
}

HotKey::~HotKey() {
    Registry::shared().keys.erase(id_);
    if (!keycode_) return;
    if (xcb_connection_t* c = connection()) {
        const xcb_window_t root = rootWindow(c);
        // The same four variants that make grabbed, with NumLock's bit recovered from lockMask_:
        // 0x12 without 0x02 leaves 0x10.
        const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK,
                                       static_cast<std::uint16_t>(lockMask_ & ~XCB_MOD_MASK_LOCK),
                                       lockMask_};
        for (std::uint16_t extra : locks) xcb_ungrab_key(c, keycode_, root, mask_ | extra);
        xcb_flush(c);
    }
}

// XCB_CURRENT_TIME until a hot key has been pressed.
std::uint32_t HotKey::lastPressTime() {
    return Registry::shared().lastTime;
}

}  // namespace quorvant::hotkeys
