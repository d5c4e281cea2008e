// The drag shelf with its real widgets, offscreen: the launch argument, drops, the row menu,
// "Clear", "Tools…", "Drag all", the panel's placement and the shake counting over a stand-in
// drag pasteboard and clock; screenshots of the shelf empty and full.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/KeyablePanel.hpp"
#include "app/design/Palette.hpp"
#include "app/shelf/ShelfController.hpp"
#include "app/shelf/ShelfView.hpp"
#include "app/toolpage/ToolboxModel.hpp"

using namespace quorvant;
using namespace quorvant::app;
using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

namespace {

QMimeData* uriList(const std::vector<std::filesystem::path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
    data->setUrls(urls);
    return data;
}

void drop(QWidget* target, QMimeData* data) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    delete data;
}

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

struct FakeBoard : DragBoard {
    long count = 0;
    bool files = true;
    int reads = 0;
    long changeCount() override { return count; }
    bool holdsFiles() override {
        ++reads;
        return files;
    }
};

}  // namespace

TEST(ShelfTest, LaunchArgumentDropsRemoveClearAndToolsThroughTheProgram) {
    ensureApp();
    ScratchDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const auto a = dir.write("a.txt", "a");
    const auto b = dir.write("b.txt", "b");
    AppDelegate delegate;
    delegate.launch();
    delegate.handleArguments({QStringLiteral("--shelf"), QString::fromStdString(a.string())});
    ShelfController& shelf = delegate.shelf();
    ASSERT_TRUE(shelf.isShown());
    ShelfView* view = shelf.view();
    EXPECT_EQ(view->title(), QStringLiteral("1 on shelf"));
    // Never takes the keyboard from the program in front.
    EXPECT_TRUE(shelf.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    drop(view, uriList({a, b}));
    EXPECT_EQ(shelf.model().files(), (std::vector<Path>{a, b}));
    EXPECT_EQ(view->title(), QStringLiteral("2 on shelf"));
    ASSERT_EQ(view->rowCount(), 2);

    // "Tools…" hands the whole list to the toolbox and keeps it.
    static_cast<QAbstractButton*>(view->toolsButton())->click();
    EXPECT_EQ(delegate.toolbox().dropped(), (std::vector<Path>{a, b}));
    ASSERT_NE(delegate.toolboxWindow(), nullptr);
    EXPECT_EQ(shelf.model().files().size(), 2u);

    std::vector<Path> revealed;
    view->reveal = [&](const std::vector<Path>& files) { revealed = files; };
    std::unique_ptr<QMenu> menu(view->rowMenu(0));
    ASSERT_NE(actionNamed(menu.get(), QStringLiteral("Show in Files")), nullptr);
    actionNamed(menu.get(), QStringLiteral("Show in Files"))->trigger();
    EXPECT_EQ(revealed, (std::vector<Path>{a}));
    actionNamed(menu.get(), QStringLiteral("Remove"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(shelf.model().files(), (std::vector<Path>{b}));
    EXPECT_EQ(view->title(), QStringLiteral("1 on shelf"));

    static_cast<QAbstractButton*>(view->clearButton())->click();
    EXPECT_TRUE(shelf.model().files().empty());
    EXPECT_EQ(view->title(), QStringLiteral("Shelf"));
    EXPECT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->dragAllBar(), nullptr);
    EXPECT_EQ(view->toolsButton(), nullptr);

    // Closing hides the panel and keeps the list; the tray row shows it again.
    shelf.model().add({a});
    static_cast<QAbstractButton*>(view->closeButton())->click();
    EXPECT_FALSE(shelf.isShown());
    EXPECT_TRUE(delegate.perform("openShelf"));
    EXPECT_TRUE(shelf.isShown());
    EXPECT_EQ(view->title(), QStringLiteral("1 on shelf"));
    shelf.close();
}

TEST(ShelfTest, DropsKeepOrderSkipWhatIsThereAndNonFiles) {
    ensureApp();
    ShelfModel model;
    ShelfView view(model, {});
    const Path a = "/tmp/a.txt", b = "/tmp/b.txt", c = "/tmp/c d.txt";
    model.add({a});
    // A mix adds only the new ones, at the end, in the drop's order; a web link yields no file.
    auto* data = uriList({c, a, b});
    QList<QUrl> urls = data->urls();
    urls.insert(1, QUrl(QStringLiteral("https://example.org/x.txt")));
    data->setUrls(urls);
    drop(&view, data);
    EXPECT_EQ(model.files(), (std::vector<Path>{a, c, b}));
    // All already there, or nothing usable: nothing changes, and the drop still succeeds.
    int changes = 0;
    QObject::connect(&model, &ShelfModel::changed, [&] { ++changes; });
    drop(&view, uriList({b, a}));
    auto* web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.org/"))});
    drop(&view, web);
    model.add({});
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(view.targeted());
    // "Remove" takes the file wherever it stands; the others keep their order.
    model.remove(c);
    EXPECT_EQ(model.files(), (std::vector<Path>{a, b}));
}

TEST(ShelfTest, DragAllOffersEveryFileInShelfOrder) {
    const Path a = "/tmp/a.txt", b = "/tmp/b.txt";
    std::unique_ptr<QMimeData> data(ShelfView::dragData({a, b}));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))}));
    EXPECT_EQ(ShelfView::droppedFiles(*data), (std::vector<Path>{a, b}));
}

TEST(ShelfTest, PanelStandsBesideThePointerWithinTheUsableArea) {
    const QRect screen(0, 30, 1440, 870);  // a top bar of 30
    struct Case {
        std::optional<QPoint> point;
        QRect frame;
    } cases[] = {
        {std::nullopt, QRect(1440 - 236, 30 + 435 - 150, 220, 300)},
        {QPoint(400, 500), QRect(424, 350, 220, 300)},
        // Near the right edge: 16 from it.
        {QPoint(1400, 500), QRect(1204, 350, 220, 300)},
        // Near the bottom: 16 above it.
        {QPoint(400, 880), QRect(424, 900 - 16 - 300, 220, 300)},
        // No clamping at the top or left.
        {QPoint(-100, 40), QRect(-76, -110, 220, 300)},
    };
    for (const auto& c : cases) EXPECT_EQ(shelfFrame(screen, c.point), c.frame);
}

TEST(ShelfTest, FourReversalsWithinTheWindowOpenTheShelfOncePerDrag) {
    ensureApp();
    auto board = std::make_shared<FakeBoard>();
    double now = 100;
    std::function<void(double, double)> feed;
    int installs = 0;
    ShelfController shelf(ShelfSinks{.board = board,
                                     .watchDrags =
                                         [&](std::function<void(double, double)> handler) {
                                             ++installs;
                                             feed = std::move(handler);
                                             return std::make_shared<int>(0);
                                         },
                                     .now = [&] { return now; }});
    // Moves of 20 px, turning each time, 0.1 s apart.
    const auto shake = [&](int reversals, double step = 20, double every = 0.1) {
        double x = 500;
        for (int i = 0; i < reversals; ++i) {
            x += (i % 2 == 0 ? step : -step);
            feed(x, 300);
            now += every;
        }
    };
    shelf.enableAutoShow(true);
    shelf.enableAutoShow(true);
    EXPECT_EQ(installs, 1);
    // Nothing dragged since the start: the pasteboard count is the one remembered.
    shake(6);
    EXPECT_FALSE(shelf.isShown());

    board->count = 1;
    shake(3);
    EXPECT_FALSE(shelf.isShown());
    now += 1;  // the three grow old
    shelf.enableAutoShow(false);
    shelf.enableAutoShow(true);
    EXPECT_EQ(installs, 2);
    // Slow moves never count.
    shake(12, 5);
    EXPECT_FALSE(shelf.isShown());
    // Text only: never.
    board->files = false;
    shake(8);
    EXPECT_FALSE(shelf.isShown());
    board->files = true;
    now += 1;
    shelf.enableAutoShow(false);
    shelf.enableAutoShow(true);
    // Four turns more than 0.6 s apart in all: no.
    shake(4, 20, 0.25);
    EXPECT_FALSE(shelf.isShown());
    now += 1;
    shake(4);
    ASSERT_TRUE(shelf.isShown());
    // Beside the pointer: 24 px to its right (the last move was back to x = 500).
    EXPECT_EQ(shelf.panel()->geometry().x(), 524);
    // Shown, it stays where it is whatever point it is given.
    const QRect where = shelf.panel()->geometry();
    shelf.show(QPoint(100, 100));
    EXPECT_EQ(shelf.panel()->geometry(), where);
    shelf.close();
    // The same drag shakes on: nothing.
    shake(8);
    EXPECT_FALSE(shelf.isShown());
    // The next drag can.
    board->count = 2;
    now += 1;
    shake(4);
    EXPECT_TRUE(shelf.isShown());
    shelf.close();
    shelf.enableAutoShow(false);
    EXPECT_FALSE(shelf.watching());
}

TEST(ShelfTest, ShelfEmptyAndFullLookRight) {
    ensureApp();
    ScratchDir dir;
    ShelfModel model;
    ShelfView view(model, {});
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/shelf-empty.png")));
    model.add({dir.write("Quarterly report.pdf"), dir.write("holiday.png"), dir.write("notes.txt"),
               dir.write("a very long file name that goes on and on until it must lose its "
                         "middle.tar.gz")});
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/shelf-full.png")));
    design::Palette::force(&view, design::Appearance::dark);
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/shelf-full-dark.png")));
}
