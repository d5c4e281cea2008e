// Global hot keys on an X server of the test's own: grabs, presses, release, and combinations
// that another client already holds.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/AppDelegate.hpp"
#include "core/store/Defaults.hpp"
#include "platform/hotkeys/HotKey.hpp"

namespace quorvant::hotkeys {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::VirtualDisplay;

const std::string& display() {
    // Started on the first call and shared by the tests of this process; an empty name means that
    // no server came up.
    static VirtualDisplay x;
    return x.display();
}

// The variables are set before ensureApp() because Qt chooses its platform when the application is
// constructed. A failed assertion here returns from this function only, not from the test that
// called it.
void startApp() {
    ASSERT_FALSE(display().empty()) << "no Xvfb";
    ::setenv("DISPLAY", display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    ensureApp();
}

// Another program on the same display, grabbing keys for itself.
class OtherClient {
  public:
    // A connection of its own makes this a separate client to the server, which is what lets its
    // grabs collide with those of the program.
    OtherClient() : c_(xcb_connect(display().c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        // The server drops a client's grabs when it disconnects, so the end of the object's scope
        // also frees its keys.
        xcb_disconnect(c_);
    }
    // True when the server granted the grab.
    bool grab(std::uint32_t keysym, std::uint16_t mask) {
        // The list is allocated for the caller, who frees it; the first key code that yields the
        // symbol is the one grabbed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t code = codes[0];
        free(codes);
        auto cookie = xcb_grab_key_checked(c_, 1, root_, mask, code, XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer. A key and mask held by another client come back as an
        // error, and null means the grab was granted.
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        free(error);
        return error == nullptr;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_key_symbols_t* symbols_;
};

bool press(const char* keys) {
    // The tool runs as a process of its own and finds the server through the DISPLAY that
    // startApp() set, so startApp() has to come first.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

TEST(HotKeyTest, CombinationsFromTheOtherPlatformsCodes) {
    struct Case {
        std::uint32_t code, modifiers;
        std::optional<KeyCombo> combo;
    };
    // 0x0900 and 0x1800 share the bit 0x0800 and both give control and alt, so 0x0100 and 0x1000
    // each turn into control. Code 200 belongs to no known key and gives no combination.
    const std::vector<Case> cases = {
        {49, 0x0300, KeyCombo{0x20, control | shift}},   // the palette's key
        {9, 0x0900, KeyCombo{'v', control | alt}},       // clipboard history
        {123, 0x1800, KeyCombo{0xff51, control | alt}},  // left arrow
        {36, 0x1800, KeyCombo{0xff0d, control | alt}},   // Return
        {45, 0x1800, KeyCombo{'n', control | alt}},     {200, 0x0100, std::nullopt},
    };
    for (const auto& t : cases) EXPECT_EQ(fromCarbon(t.code, t.modifiers), t.combo) << t.code;
}

TEST(HotKeyTest, APressRunsTheActionAndReleasingUngrabs) {
    startApp();
    ASSERT_TRUE(available());
    int pressed = 0;
    auto key = HotKey::make({0x20, control | shift}, [&] { ++pressed; });
    ASSERT_NE(key, nullptr);
    // X compares the modifiers of a grab exactly, so a combination grabbed without the lock bits
    // would stop working while CapsLock or NumLock is on.
    OtherClient other;
    // Held by us, in every lock variant.
    for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2)})
        EXPECT_FALSE(
            other.grab(0x20, std::uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | locks)))
            << locks;

    ASSERT_TRUE(press("ctrl+shift+space"));
    // The press reaches the action through Qt's event loop, which has to run while the test waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == 1; }, 5000));
    EXPECT_NE(HotKey::lastPressTime(), 0u);
    // Another combination of the same key is not ours.
    ASSERT_TRUE(press("ctrl+space"));
    QTest::qWait(200);
    EXPECT_EQ(pressed, 1);

    // Read now, since the pointer is null after the reset.
    const auto firstId = key->id();
    key.reset();
    ASSERT_TRUE(press("ctrl+shift+space"));
    QTest::qWait(200);
    EXPECT_EQ(pressed, 1);
    // The same grab was refused above while the key existed, so its success shows that the reset
    // gave the key back to the server.
    EXPECT_TRUE(other.grab(0x20, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
    // Ids are never reused.
    auto again = HotKey::make({'k', control | alt}, [] {});
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->id(), firstId);
}

TEST(HotKeyTest, ACombinationAnotherClientHoldsFailsAndLeavesNoGrab) {
    startApp();
    struct Case {
        const char* name;
        std::uint32_t keysym;
        // The other client's mask is in X's own bits, while ours uses the modifiers of the hot key
        // code.
        std::uint16_t otherMask;
        unsigned ours;
    };
    const std::vector<Case> cases = {
        {"the plain combination", 'j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, control | alt},
        {"only its CapsLock variant", 'l',
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK, control | alt},
        {"only its NumLock variant", 'm', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2, control},
    };
    for (const auto& t : cases) {
        OtherClient other;
        ASSERT_TRUE(other.grab(t.keysym, t.otherMask)) << t.name;
        // One refused variant is enough to fail the whole key: for 'l' the plain Ctrl+Alt is free
        // and only the one with CapsLock is taken.
        EXPECT_EQ(HotKey::make({t.keysym, t.ours}, [] {}), nullptr) << t.name;
        // The variants we got were given back: a third client can take the plain one.
        if (t.otherMask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)) {
            OtherClient third;
            // Control with NumLock becomes plain Control. The first case skips this check because
            // there the other client holds the plain combination itself.
            const std::uint16_t plain = t.otherMask & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
            EXPECT_TRUE(third.grab(t.keysym, plain)) << t.name;
        }
    }
}

TEST(HotKeyTest, WindowShortcutsHoldTheirKeysWhileOn) {
    startApp();
    quorvant::testing::ScratchDir config;
    // Set before Defaults() is first used, so the settings are written to the scratch folder and
    // not to the user's own.
    ScopedEnv configHome("XDG_CONFIG_HOME", config.path().string());
    Defaults().set("onboarded", Json(true));
    {
        // The inner block ends the delegate while the scratch settings and their variable are
        // still in place.
        app::AppDelegate delegate;
        delegate.launch();
        EXPECT_EQ(delegate.windowKeyCount(), 0u) << "off on a fresh installation";
        // The result is true here and again when the module is switched off below, so it tells
        // that the toggle worked, not the new state.
        ASSERT_TRUE(delegate.toggleModule("windowKeys"));
        EXPECT_EQ(delegate.windowKeyCount(), 15u);
        OtherClient other;
        EXPECT_FALSE(other.grab(0xff51, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "Ctrl+Alt+Left";
        EXPECT_FALSE(other.grab('n', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)) << "Ctrl+Alt+N";
        // Switching on again keeps the keys it holds.
        delegate.applyModules();
        EXPECT_EQ(delegate.windowKeyCount(), 15u);
        // No window manager here, so nothing to move: the press is answered by nothing at all.
        ASSERT_TRUE(press("ctrl+alt+Return"));
        // Gives the press time to arrive; the test only asks that the program gets through it.
        QTest::qWait(300);
        ASSERT_TRUE(delegate.toggleModule("windowKeys"));
        EXPECT_EQ(delegate.windowKeyCount(), 0u);
        OtherClient third;
        // The first client was refused this key and holds nothing, so the grab succeeds only if
        // the delegate has let go.
        EXPECT_TRUE(third.grab(0xff51, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    }
}

TEST(HotKeyTest, WaylandSessionsHaveNoHotKeys) {
    startApp();
    // The X server is still running and the application still uses it: the variable alone has to
    // turn hot keys off, at the time of the call.
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_FALSE(available());
    EXPECT_EQ(HotKey::make({0x20, control | shift}, [] {}), nullptr);
    EXPECT_EQ(unavailableReason(), QStringLiteral("Global hot keys need an X11 session."));
}

}  // namespace
}  // namespace quorvant::hotkeys
