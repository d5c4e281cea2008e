// The floating panels on an X server of the test's own. Without a compositor they paint their
// whole square: nothing black at their corners or under the shelf's rows. With one (a client
// holding the _NET_WM_CM_S0 selection) their corners are see-through and the shelf's list still
// has its background.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/KeyablePanel.hpp"
#include "app/Toast.hpp"
#include "app/clipboard/ClipboardPanelController.hpp"
#include "app/clipboard/ClipboardView.hpp"
#include "app/clipboard/Pasteboard.hpp"
#include "app/design/Palette.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/shelf/ShelfController.hpp"
#include "app/shelf/ShelfView.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ScratchDir;

const std::string& display() {
    static quorvant::testing::VirtualDisplay x;
    return x.display();
}

bool startApp() {
    if (display().empty()) return false;
    ::setenv("DISPLAY", display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    quorvant::testing::ensureApp();
    return true;
}

// Another client that says it composites the screen, for as long as it lives.
class StandInCompositor {
  public:
    StandInCompositor() : c_(xcb_connect(display().c_str(), nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        auto* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 13, "_NET_WM_CM_S0"), nullptr);
        xcb_set_selection_owner(c_, window, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // a round trip
    }
    ~StandInCompositor() { xcb_disconnect(c_); }

  private:
    xcb_connection_t* c_;
};

// What the window shows: without a compositor, its see-through pixels are black on the screen.
QImage onScreen(QWidget* window) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    // The window's own pixels: a see-through one keeps its alpha, which counts as black here.
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A see-through pixel, or in the light appearance one that is black: both are what a window
// without a compositor shows where it left its pixels unpainted. (The dark appearance's footer is
// black by design.)
bool black(const QImage& image, QPoint at, design::Appearance appearance) {
    const QColor c = image.pixelColor(at);
    return c.alpha() < 255 || (appearance == design::Appearance::light && c.lightness() < 20);
}

void save(QWidget* window, const QImage& shown, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    shown.save(QStringLiteral(QUORVANT_SCREENS_DIR "/%1.png").arg(QLatin1String(name)));
    (void)window;
}

struct Panels {
    explicit Panels(design::Appearance appearance) : appearance(appearance) {}
    ~Panels() {
        if (clipboard) clipboard->close();
        palette.close();
        shelf.close();
        QCoreApplication::processEvents();
    }
    QWidget* showShelf(const ScratchDir& dir) {
        shelf.model().add({dir.write("Quarterly report.pdf"), dir.write("notes.txt")});
        shelf.show(QPoint(400, 400));  // wholly on the screen
        design::Palette::force(shelf.panel(), appearance);
        return shelf.panel();
    }
    QWidget* showPalette() {
        palette.show();
        design::Palette::force(palette.panel(), appearance);
        return palette.panel();
    }
    QWidget* showClipboard() {
        clipboard = std::make_unique<ClipboardPanelController>(
            ClipboardPanelSinks{.board = systemPasteboard(),
                                .store = &store,
                                .frontApp = {},
                                .frontWindow = {},
                                .activate = {},
                                .canPaste = {},
                                .postPaste = {},
                                .scheduler = {}});
        clipboard->show();
        design::Palette::force(clipboard->panel(), appearance);
        return clipboard->panel();
    }
    design::Appearance appearance;
    ShelfController shelf{ShelfSinks{}};
    PaletteController palette{std::make_shared<SystemClipboard>()};
    ClipboardStore store{std::nullopt, std::nullopt};
    std::unique_ptr<ClipboardPanelController> clipboard;
};

TEST(PanelBackground, WithoutACompositorPanelsPaintTheirWholeSquare) {
    if (!startApp()) GTEST_SKIP() << "Xvfb is not available";
    overrideCompositor(std::nullopt);
    ASSERT_FALSE(compositorRuns());
    for (auto appearance : {design::Appearance::light, design::Appearance::dark}) {
        const char* suffix = appearance == design::Appearance::dark ? "-dark" : "";
        ScratchDir dir;
        Panels panels(appearance);
        QWidget* shelf = panels.showShelf(dir);
        QImage shown = onScreen(shelf);
        save(shelf, shown, (std::string("x11-shelf-no-compositor") + suffix).c_str());
        const QPoint shelfPoints[] = {{1, 1},
                                      {shown.width() - 2, shown.height() - 2},
                                      {shown.width() / 2, shown.height() / 2}};  // below the rows
        for (QPoint at : shelfPoints)
            EXPECT_FALSE(black(shown, at, appearance)) << "shelf " << at.x() << "," << at.y();
        panels.shelf.close();
        for (auto [name, show] : {std::pair{"palette", &Panels::showPalette},
                                  std::pair{"clipboard", &Panels::showClipboard}}) {
            QWidget* panel = (panels.*show)();
            shown = onScreen(panel);
            save(panel, shown, (std::string("x11-") + name + "-no-compositor" + suffix).c_str());
            for (QPoint at :
                 {QPoint(0, 0), QPoint(shown.width() - 1, 0), QPoint(0, shown.height() - 1)})
                EXPECT_FALSE(black(shown, at, appearance))
                    << name << " " << at.x() << "," << at.y();
            // An empty history keeps its search row at the top.
            if (panels.clipboard && panel == panels.clipboard->panel()) {
                EXPECT_LT(panels.clipboard->view()->searchField()->mapTo(panel, QPoint()).y(), 48);
            }
            panel->hide();
        }
    }
}

TEST(PanelBackground, WithACompositorCornersAreSeeThroughAndTheShelfListIsNot) {
    if (!startApp()) GTEST_SKIP() << "Xvfb is not available";
    StandInCompositor compositor;
    overrideCompositor(std::nullopt);
    ASSERT_TRUE(compositorRuns());
    ScratchDir dir;
    Panels panels(design::Appearance::light);
    QWidget* shelf = panels.showShelf(dir);
    EXPECT_TRUE(shelf->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shelf));
    const QImage drawn = panels.shelf.view()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).alpha(), 255);
    QWidget* palette = panels.showPalette();
    EXPECT_TRUE(palette->testAttribute(Qt::WA_TranslucentBackground));
}

// The compositor stops and starts again while the palette and the toast live: each is made again
// to match, square and whole without it, with see-through corners with it.
TEST(PanelBackground, PanelsAndTheToastFollowTheCompositorAsItComesAndGoes) {
    if (!startApp()) GTEST_SKIP() << "Xvfb is not available";
    overrideCompositor(std::nullopt);
    auto compositor = std::make_unique<StandInCompositor>();
    ASSERT_TRUE(compositorRuns());
    Panels panels(design::Appearance::light);
    QWidget* palette = panels.showPalette();
    Toast::show(QStringLiteral("Copied to clipboard"));
    QWidget* toast = Toast::panel();
    ASSERT_TRUE(toast);
    const auto seeThrough = [&](bool on) {
        return QTest::qWaitFor(
            [&] {
                return palette->testAttribute(Qt::WA_TranslucentBackground) == on &&
                       toast->testAttribute(Qt::WA_TranslucentBackground) == on;
            },
            5000);
    };
    EXPECT_TRUE(seeThrough(true));
    const auto corners = [](const QImage& shown) {
        return std::vector<QPoint>{{0, 0},
                                   {shown.width() - 1, 0},
                                   {0, shown.height() - 1},
                                   {shown.width() - 1, shown.height() - 1}};
    };

    compositor.reset();
    ASSERT_TRUE(seeThrough(false));
    EXPECT_TRUE(palette->isVisible());
    QImage shown = onScreen(palette);
    save(palette, shown, "x11-palette-after-compositor-left");
    for (QPoint at : corners(shown))
        EXPECT_FALSE(black(shown, at, design::Appearance::light))
            << "palette " << at.x() << "," << at.y();
    Toast::show(QStringLiteral("Copied to clipboard"));
    shown = onScreen(toast);
    save(toast, shown, "x11-toast-no-compositor");
    for (QPoint at : corners(shown))
        EXPECT_FALSE(black(shown, at, design::Appearance::light))
            << "toast " << at.x() << "," << at.y();

    compositor = std::make_unique<StandInCompositor>();
    ASSERT_TRUE(seeThrough(true));
    EXPECT_TRUE(palette->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    Toast::show(QStringLiteral("Copied to clipboard"));
    QCoreApplication::processEvents();
    const QImage drawn = toast->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).alpha(), 255);
    toast->hide();
}

}  // namespace
}  // namespace quorvant::app
