// The tray icon on a real X server with a stand-in tray manager that advertises the panel's
// colours: the symbol takes the panel's text colour on a transparent ground.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "AppTestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/AppDelegate.hpp"
#include "app/PanelColors.hpp"
#include "app/design/Palette.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::VirtualDisplay;

// One X server for every test here: the application stays on the first one it meets.
const VirtualDisplay& display() {
    static VirtualDisplay x;
    return x;
}

// A window that owns the tray selection of screen 0, as a panel's tray does.
class FakeTray {
  public:
    explicit FakeTray(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        selection_ = atom("_NET_SYSTEM_TRAY_S0");
        colors_ = atom("_NET_SYSTEM_TRAY_COLORS");
    }
    ~FakeTray() { xcb_disconnect(c_); }

    // Owns the selection and advertises `text` as the panel's text colour, or no colours.
    void advertise(std::optional<QColor> text) {
        if (text) {
            std::array<uint32_t, 12> values{};
            values.fill(0x8000);
            const QRgba64 rgb = text->rgba64();
            values[0] = rgb.red();
            values[1] = rgb.green();
            values[2] = rgb.blue();
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, colors_, XCB_ATOM_CARDINAL, 32,
                                values.size(), values.data());
        } else {
            xcb_delete_property(c_, window_, colors_);
        }
        xcb_set_selection_owner(c_, window_, selection_, XCB_CURRENT_TIME);
        sync();
    }
    // Shows the tray on the screen in `background`, as a panel's tray strip.
    void paint(QColor background) {
        const uint32_t values[] = {static_cast<uint32_t>(background.rgb() & 0xFFFFFF)};
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXEL, values);
        const uint32_t size[] = {96, 24};
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(c_, window_);
        xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
        sync();
    }
    void withdraw() {
        xcb_set_selection_owner(c_, XCB_WINDOW_NONE, selection_, XCB_CURRENT_TIME);
        sync();
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t selection_ = 0, colors_ = 0;
};

// A tray as trayer makes one: the selection belongs to a tiny window off the screen, and each
// icon that asks to dock is taken into a panel of `ground` colour on the screen.
class EmbeddingTray {
  public:
    EmbeddingTray(const std::string& display, QColor ground) {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        owner_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner_, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c_, owner_);
        panel_ = xcb_generate_id(c_);
        const uint32_t values[] = {static_cast<uint32_t>(ground.rgb() & 0xFFFFFF), 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, panel_, screen->root, 0, 0, 160, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, panel_);
        opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(c_, owner_, atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~EmbeddingTray() { xcb_disconnect(c_); }
    // Takes in the icons that asked since.
    void serve() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK is 0, with the icon's window after it.
                if (m->type == opcode_ && m->data.data32[1] == 0) {
                    const xcb_window_t icon = m->data.data32[2];
                    xcb_reparent_window(c_, icon, panel_, 8, 4);
                    xcb_map_window(c_, icon);
                    xcb_flush(c_);
                }
            }
            std::free(event);
        }
    }
    xcb_window_t panel() const { return panel_; }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t owner_ = 0, panel_ = 0;
    xcb_atom_t opcode_ = 0;
};

// Saves the icon as it looks on a strip of the panel's colour, three times enlarged.
void saveOnPanel(const QImage& icon, const QColor& panel, const char* name) {
    QImage strip(icon.width() * 3 + 24, icon.height() * 3 + 12, QImage::Format_RGB32);
    strip.fill(panel);
    QPainter p(&strip);
    p.drawImage(QRect(12, 6, icon.width() * 3, icon.height() * 3), icon);
    p.end();
    const auto folder = std::filesystem::path(QUORVANT_GALLERY_PNG).parent_path() / "screens";
    std::filesystem::create_directories(folder);
    strip.save(QString::fromStdString((folder / name).string()));
}

TEST(TrayIconTest, TakesThePanelsTextColourOnATransparentGround) {
    const VirtualDisplay& x = display();
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ensureApp();
    FakeTray tray(x.display());
    design::Palette::setCurrent(design::Appearance::light);
    const QColor ownInk =
        design::Palette::color(design::Token::gray1000, design::Appearance::light);

    AppDelegate delegate;
    delegate.launch();
    struct Case {
        const char* name;
        bool trayRuns;
        std::optional<QColor> text;
        QColor expected;
        const char* screenshot;
    } cases[] = {
        {"dark panel", true, QColor(0xEE, 0xEE, 0xEC), QColor(0xEE, 0xEE, 0xEC),
         "tray-icon-dark-panel.png"},
        {"light panel", true, QColor(0x20, 0x20, 0x20), QColor(0x20, 0x20, 0x20),
         "tray-icon-light-panel.png"},
        // Nothing to read: our ink, edged in the other tone.
        {"tray without colours", true, std::nullopt, ownInk, "tray-icon-unknown-tray.png"},
        {"no tray", false, std::nullopt, ownInk, nullptr},
    };
    const QColor otherInk =
        design::Palette::color(design::Token::gray1000, design::Appearance::dark);
    for (const auto& c : cases) {
        if (c.trayRuns) {
            tray.advertise(c.text);
        } else {
            tray.withdraw();
        }
        EXPECT_EQ(panelTextColor(), c.text) << c.name;
        delegate.refreshIcon();
        const QImage icon = delegate.statusItem()
                                ->icon()
                                .pixmap(QSize(48, 48))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull()) << c.name;
        // Nothing behind the symbol: the corners and the middle of a cell are clear.
        for (QPoint at : {QPoint(0, 0), QPoint(icon.width() - 1, icon.height() - 1),
                          QPoint(icon.width() / 4, icon.height() / 4)}) {
            EXPECT_EQ(qAlpha(icon.pixel(at)), 0) << c.name;
        }
        // Every solid pixel of the symbol is in the expected ink; where the tray's colour is
        // unknown the symbol is edged in the other tone, the two blending where they meet.
        const bool edged = !c.text;
        int solid = 0, edge = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb px = icon.pixel(x, y);
                if (qAlpha(px) < 250) continue;
                if (edged) {
                    const int low = std::min(c.expected.red(), otherInk.red()) - 2;
                    const int high = std::max(c.expected.red(), otherInk.red()) + 2;
                    EXPECT_TRUE(qRed(px) >= low && qRed(px) <= high) << c.name;
                    if (std::abs(qRed(px) - otherInk.red()) <= 2) ++edge;
                    if (std::abs(qRed(px) - c.expected.red()) <= 2) ++solid;
                    continue;
                }
                ++solid;
                EXPECT_LE(std::abs(qRed(px) - c.expected.red()), 2) << c.name;
                EXPECT_LE(std::abs(qBlue(px) - c.expected.blue()), 2) << c.name;
            }
        }
        EXPECT_GT(solid, 50) << c.name;
        if (edged) EXPECT_GT(edge, 50) << c.name;
        if (c.screenshot && edged) {
            saveOnPanel(icon, QColor(0x24, 0x24, 0x24), "tray-icon-unknown-tray-on-dark.png");
            saveOnPanel(icon, QColor(0xF0, 0xF0, 0xF0), c.screenshot);
        } else if (c.screenshot) {
            const QColor panel =
                c.expected.lightness() > 128 ? QColor(0x24, 0x24, 0x24) : QColor(0xF0, 0xF0, 0xF0);
            saveOnPanel(icon, panel, c.screenshot);
        }
    }
}

// A tray that names no colours is read from what it shows: in the dark appearance a light tray
// still gets dark ink, and a dark one light ink.
TEST(TrayIconTest, WithoutNamedColoursTheInkSuitsTheTraysOwnColour) {
    const VirtualDisplay& x = display();
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ensureApp();
    FakeTray tray(x.display());
    AppDelegate delegate;
    delegate.launch();
    struct Case {
        design::Appearance ours;
        QColor tray;
        design::Appearance ink;
        const char* screenshot;
    } cases[] = {
        {design::Appearance::dark, QColor(0xF0, 0xF0, 0xF0), design::Appearance::light,
         "tray-icon-dark-appearance-light-tray.png"},
        {design::Appearance::light, QColor(0x24, 0x24, 0x24), design::Appearance::dark,
         "tray-icon-light-appearance-dark-tray.png"},
    };
    for (const auto& c : cases) {
        design::Palette::setCurrent(c.ours);
        tray.paint(c.tray);
        tray.advertise(std::nullopt);
        ASSERT_TRUE(panelBackgroundColor());
        EXPECT_EQ(panelBackgroundColor()->rgb(), c.tray.rgb());
        delegate.refreshIcon();
        const QImage icon = delegate.statusItem()
                                ->icon()
                                .pixmap(QSize(48, 48))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        const QColor expected = design::Palette::color(design::Token::gray1000, c.ink);
        int solid = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb px = icon.pixel(x, y);
                if (qAlpha(px) < 250) continue;
                ++solid;
                EXPECT_LE(std::abs(qRed(px) - expected.red()), 2) << c.screenshot;
            }
        }
        EXPECT_GT(solid, 50);
        saveOnPanel(icon, c.tray, c.screenshot);
    }
    design::Palette::setCurrent(design::Appearance::light);
}

// The tray of a trayer-like panel is read where our icon sits once the panel took it in: in the
// dark appearance on a light panel the icon is drawn again, by itself, in dark ink.
TEST(TrayIconTest, TheTrayIsReadAroundTheIconOnceTakenIn) {
    const VirtualDisplay& x = display();
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ensureApp();
    const QColor ground(0xEC, 0xEC, 0xEC);
    EmbeddingTray tray(x.display(), ground);
    design::Palette::setCurrent(design::Appearance::dark);
    AppDelegate delegate;
    delegate.launch();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tray.serve();
            return trayIconEmbedded();
        },
        10000));
    const QColor lightInk =
        design::Palette::color(design::Token::gray1000, design::Appearance::light);
    const auto inkIsDark = [&] {
        const QImage icon = delegate.statusItem()
                                ->icon()
                                .pixmap(QSize(48, 48))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        int solid = 0, dark = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb px = icon.pixel(x, y);
                if (qAlpha(px) < 250) continue;
                ++solid;
                dark += std::abs(qRed(px) - lightInk.red()) <= 2;
            }
        return solid > 50 && dark == solid;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            tray.serve();
            return inkIsDark();
        },
        5000));
    const auto read = panelBackgroundColor();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rgb(), ground.rgb());
    QTest::qWait(300);
    const auto folder = std::filesystem::path(QUORVANT_GALLERY_PNG).parent_path() / "screens";
    std::filesystem::create_directories(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(tray.panel())
        .scaled(480, 90)
        .save(QString::fromStdString((folder / "tray-embedded-light-panel-dark.png").string()));
    design::Palette::setCurrent(design::Appearance::light);
}

}  // namespace
}  // namespace quorvant::app
