// The toolbox window with its real widgets on the offscreen platform: the tray row, the sidebar,
// category pages, search as you type, the tool page inside the window, the rail, the palette's
// hand-off, a restart over the same settings file, and a shipped icon for every tool symbol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <set>

#include "ToolPageTestSupport.hpp"
#include "app/AppData.hpp"
#include "app/AppDelegate.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/PaletteView.hpp"
#include "app/toolbox/ToolSymbols.hpp"
#include "app/toolbox/ToolboxWindow.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/PageParts.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

void shot(QWidget* w, const char* name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    QCoreApplication::processEvents();
    w->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/toolbox-%1.png").arg(QLatin1String(name)));
}

const Tool& tool(const char* id) {
    const Tool* t = ToolRegistry::tool(id);
    if (!t) throw std::runtime_error(id);
    return *t;
}

// The window over a scratch settings file, its tool pages on a manual clock.
struct WindowFixture : ModelFixture {
    std::unique_ptr<ToolboxWindow> window;
    ToolboxView* view = nullptr;
    explicit WindowFixture(QSize size = {1200, 800}) {
        ToolPageOptions options;
        options.scheduler = clock.scheduler();
        window = std::make_unique<ToolboxWindow>(model, options);
        view = window->view();
        window->present();
        window->resize(size);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) { QTest::keyClicks(view->searchField(), text); }
    // Runs the frames of the animations under way (at most 0.15 s of 16 ms frames); returns the
    // time they took on the clock.
    int finishMotion() {
        int elapsed = 0;
        for (int i = 0; i < 20 && !clock.pending.empty(); ++i) {
            elapsed += clock.pending.front().first;
            clock.fire();
        }
        return elapsed;
    }
};

TEST(Toolbox, TrayRowOpensTheWindowAndATextToolRunsInIt) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    delegate.launch();
    QMenu* menu = delegate.statusMenu();
    emit menu->aboutToShow();
    QAction* open = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Open toolbox")) open = a;
    ASSERT_TRUE(open);
    EXPECT_EQ(open->shortcut().toString(), QStringLiteral("Ctrl+T"));
    open->trigger();
    ToolboxWindow* window = delegate.toolboxWindow();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvant"));
    EXPECT_EQ(window->size(), QSize(960, 640));
    ToolboxView* view = window->view();
    window->resize(1200, 800);
    QCoreApplication::processEvents();

    QTest::mouseClick(view->sidebarEntry(QStringLiteral("Text")), Qt::LeftButton);
    EXPECT_EQ(view->pageTitle(), QStringLiteral("Text"));
    EXPECT_TRUE(view->pageLine().contains(QStringLiteral(
        " tools \u00B7 Change case, clean up, count, compare and extract from text.")));
    EXPECT_EQ(view->breadcrumb(), QStringList{QStringLiteral("Text")});
    ToolCard* caseCard = view->card("case");
    ASSERT_TRUE(caseCard);
    shot(window, "category-page");
    QTest::mouseClick(caseCard, Qt::LeftButton);
    QCoreApplication::processEvents();
    ToolPage* page = view->toolPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tool().id(), "case");
    EXPECT_EQ(view->breadcrumb(), (QStringList{QStringLiteral("Text"), QStringLiteral("Case")}));
    auto* chip = page->findChild<QAbstractButton*>(QStringLiteral("mode.upper"));
    ASSERT_TRUE(chip);
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::keyClicks(page->inputEditor()->editor(), "hi");
    auto output = [&] { return shownOutput(*page); };
    EXPECT_TRUE(waitUntil([&] { return output() == QStringLiteral("HI"); }))
        << output().toStdString();
    shot(window, "tool-page");

    // A search covers the tool; Escape brings the same tool back, built anew.
    view->searchField()->setFocus();
    QTest::keyClicks(view->searchField(), "pdf");
    EXPECT_EQ(view->pageTitle(), QStringLiteral("Results for \u201Cpdf\u201D"));
    EXPECT_EQ(view->breadcrumb(), QStringList{QStringLiteral("Search")});
    EXPECT_EQ(view->toolPage(), nullptr);
    shot(window, "search-results");
    QTest::keyClick(view->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(view->toolPage());
    EXPECT_EQ(view->toolPage()->tool().id(), "case");
    EXPECT_EQ(view->toolPage()->inputEditor()->text(), QStringLiteral("hi"));

    // Ctrl+[ goes to the category page; Ctrl+Alt+S collapses to the rail.
    QTest::keyClick(window, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(view->toolPage(), nullptr);
    EXPECT_EQ(view->pageTitle(), QStringLiteral("Text"));
    EXPECT_FALSE(view->rail());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(view->rail());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->sidebar()->width() == 80; }));
    shot(window, "rail");
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(view->rail());
    window->hide();
}

TEST(Toolbox, ToolPagesFollowReduceMotionWhileOpen) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    AppDelegate delegate;
    delegate.launch();
    delegate.palette()->setReduceMotion(false);
    delegate.showToolbox();
    ToolboxWindow* window = delegate.toolboxWindow();
    ASSERT_TRUE(window);
    window->view()->model().open(tool("case"));
    ASSERT_TRUE(window->view()->toolPage());
    EXPECT_FALSE(window->view()->toolPage()->reduceMotion());
    // The desktop's setting changes while the page shows: that page and the next follow it.
    delegate.palette()->setReduceMotion(true);
    EXPECT_TRUE(window->view()->toolPage()->reduceMotion());
    QPointer<ToolPage> first = window->view()->toolPage();
    window->view()->model().open(tool("slug"));
    // The page let go of goes now, while the model it reads is still there.
    QCoreApplication::sendPostedEvents(first, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(window->view()->toolPage());
    EXPECT_TRUE(window->view()->toolPage()->reduceMotion());
    delegate.palette()->setReduceMotion(false);
    EXPECT_FALSE(window->view()->toolPage()->reduceMotion());
    window->hide();
}

TEST(Toolbox, SearchListsEachToolOnceAndKeepsItsCards) {
    WindowFixture f;
    f.type("js");
    ToolCard* first = f.view->card("json");
    ASSERT_TRUE(first);
    EXPECT_TRUE(f.view->pageLine().endsWith(QStringLiteral(" tools")));
    // A tool with several matching modes is one card, and the count counts tools.
    std::set<std::string> ids;
    for (const Command& c : ToolRegistry::search("js", 200)) ids.insert(c.tool->id());
    EXPECT_EQ(f.view->pageLine(), QString::number(ids.size()) + QStringLiteral(" tools"));
    f.type("o");  // "jso": the same card object, laid out again
    EXPECT_EQ(f.view->card("json"), first);
    f.view->searchField()->clear();
    f.type(" ");
    EXPECT_EQ(f.view->pageTitle(), QStringLiteral("Results for \u201C \u201D"));
    EXPECT_EQ(f.view->breadcrumb(), QStringList{QStringLiteral("Search")});
    f.view->searchField()->clear();
    f.type("zzqqxxv");
    EXPECT_EQ(
        f.view->pageLine(),
        QStringLiteral(
            "No tools match. Try a shorter word, like \u201Cpdf\u201D or \u201Cresize\u201D."));
    EXPECT_EQ(f.view->card("json"), nullptr);
    // A card in a result names its category; the same tool on its category page does not.
    f.view->searchField()->clear();
    f.model.showCategory(ToolCategory::text);
    ASSERT_TRUE(f.view->card("case"));
    EXPECT_EQ(f.view->card("case")->chips(), (QStringList{tool("case").modes()[0].title.c_str(),
                                                          tool("case").modes()[1].title.c_str(),
                                                          tool("case").modes()[2].title.c_str()}));
}

// A tool with the given mode titles.
class ModesTool : public Tool {
  public:
    explicit ModesTool(std::vector<ToolMode> modes)
        : Tool({.id = "testmodes",
                .title = "Test modes",
                .category = ToolCategory::text,
                .summary = "Has as many modes as the test needs.",
                .modes = std::move(modes),
                .inputKind = InputKind::text()}) {}
    ToolResult perform(const ToolInput&, const std::string&, const Params&,
                       const ToolContext&) const override {
        return ToolResult::makeText("");
    }
};

TEST(Toolbox, CardShowsTheChipsThatFitWholeAndCountsTheRest) {
    ensureApp();
    const std::string wide(8, 'W');
    struct Case {
        std::vector<ToolMode> modes;
        int width;
        QStringList chips;
        const char* more;
    };
    const Case cases[] = {
        {{{"a", "One"}}, 260, {}, ""},  // one mode: no row
        {{{"a", "One"}, {"b", "Two"}, {"c", "Three"}}, 260, {"One", "Two", "Three"}, ""},
        {{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}, {"f", "F"}, {"g", "G"}},
         260,
         {"A", "B", "C"},
         "+4"},
        // The third chip does not fit a narrow card: it gives way to the count.
        {{{"a", wide}, {"b", wide}, {"c", wide}}, 260, {wide.c_str(), wide.c_str()}, "+1"},
        {{{"a", wide}, {"b", wide}, {"c", wide}, {"d", "D"}},
         260,
         {wide.c_str(), wide.c_str()},
         "+2"},
        // A wide card has room for all three.
        {{{"a", wide}, {"b", wide}, {"c", wide}, {"d", "D"}},
         480,
         {wide.c_str(), wide.c_str(), wide.c_str()},
         "+1"},
    };
    for (const auto& c : cases) {
        ModesTool t(c.modes);
        ToolCard card(t, false);
        EXPECT_EQ(card.chips(c.width), c.chips) << c.modes.size() << " at " << c.width;
        EXPECT_EQ(card.moreModes(c.width), QString::fromUtf8(c.more))
            << c.modes.size() << " at " << c.width;
        // Never lower than the least card height, and the same for the same width.
        EXPECT_GE(card.heightForWidth(c.width), ToolCard::minHeight);
        EXPECT_EQ(card.heightForWidth(c.width), card.heightForWidth(c.width));
    }
    // A card with a two-line summary and no modes keeps the least height.
    ModesTool plain(std::vector<ToolMode>{{"a", "One"}});
    EXPECT_EQ(ToolCard(plain, false).heightForWidth(260), ToolCard::minHeight);
}

TEST(Toolbox, RailFollowsWidthAndCollapse) {
    WindowFixture f;
    struct Case {
        int width;
        bool collapsed, rail, toggleEnabled;
        const char* tooltip;
    };
    const Case cases[] = {
        {859, false, true, false, "Widen the window to show the sidebar"},
        {860, false, false, true, "Hide sidebar (Ctrl+Alt+S)"},
        {860, true, true, true, "Show sidebar (Ctrl+Alt+S)"},
        {859, true, true, false, "Widen the window to show the sidebar"},
    };
    for (const auto& c : cases) {
        f.view->setCollapsed(c.collapsed);
        f.window->resize(c.width, 700);
        QCoreApplication::processEvents();
        f.finishMotion();
        ASSERT_EQ(f.view->width(), c.width);
        EXPECT_EQ(f.view->rail(), c.rail) << c.width << c.collapsed;
        EXPECT_EQ(f.view->sidebar()->width(), c.rail ? 80 : 248);
        EXPECT_EQ(f.view->sidebarToggle()->isEnabled(), c.toggleEnabled);
        EXPECT_EQ(f.view->sidebarToggle()->toolTip(), QString::fromUtf8(c.tooltip));
        // The rail has no recent rows or labels, only icons with their titles as tooltips.
        EXPECT_EQ(f.view->sidebarEntry(QStringLiteral("Text"))->toolTip().isEmpty(), !c.rail);
    }
    // The rail's search button widens the sidebar when the width allows it.
    f.view->setCollapsed(true);
    f.window->resize(1000, 700);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.view->sidebarEntry(QStringLiteral("Search  Ctrl+F")), Qt::LeftButton);
    EXPECT_FALSE(f.view->collapsed());
    EXPECT_FALSE(f.view->rail());
}

TEST(Toolbox, RailAndCardHoverEaseOverTheirTimeOrChangeAtOnceWithReducedMotion) {
    WindowFixture f;
    f.finishMotion();
    ASSERT_EQ(f.view->sidebar()->width(), ToolboxView::sidebarWidth);
    // Collapsing: the rail's content at once, the width eased out from 248 to 80.
    f.view->setCollapsed(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.view->rail());
    EXPECT_EQ(f.view->sidebar()->width(), ToolboxView::sidebarWidth);
    f.clock.fire();
    f.clock.fire();
    const int midway = f.view->sidebar()->width();
    EXPECT_LT(midway, ToolboxView::sidebarWidth);
    EXPECT_GT(midway, ToolboxView::railWidth);
    shot(f.window.get(), "rail-narrowing");
    EXPECT_EQ(f.finishMotion() + 32, ToolboxView::railMs);
    EXPECT_EQ(f.view->sidebar()->width(), ToolboxView::railWidth);
    // Expanding half-way through a collapse starts from where the width is.
    f.view->setCollapsed(false);
    f.clock.fire();
    f.clock.fire();
    f.view->setCollapsed(true);
    const int turned = f.view->sidebar()->width();
    EXPECT_GT(turned, ToolboxView::railWidth);
    f.finishMotion();
    EXPECT_EQ(f.view->sidebar()->width(), ToolboxView::railWidth);

    // A card's border, shadow and arrow come in over 0.15 s and go out the same way.
    f.model.showCategory(ToolCategory::text);
    f.view->setCollapsed(false);
    f.finishMotion();
    QCoreApplication::processEvents();
    ToolCard* card = f.view->card("case");
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(card->hoverAmount(), 0.0);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->hovering());
    f.clock.fire();
    f.clock.fire();
    f.clock.fire();
    EXPECT_GT(card->hoverAmount(), 0.0);
    EXPECT_LT(card->hoverAmount(), 1.0);
    shot(f.window.get(), "card-hover-midway");
    EXPECT_EQ(f.finishMotion() + 48, ToolCard::hoverMs);
    EXPECT_DOUBLE_EQ(card->hoverAmount(), 1.0);
    shot(f.window.get(), "card-hovered");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    f.clock.fire();
    EXPECT_LT(card->hoverAmount(), 1.0);
    f.finishMotion();
    EXPECT_DOUBLE_EQ(card->hoverAmount(), 0.0);

    // Reduced motion: both change in one step, with nothing left on the clock.
    f.view->setReduceMotion(true);
    QApplication::sendEvent(card, &enter);
    EXPECT_DOUBLE_EQ(card->hoverAmount(), 1.0);
    f.view->setCollapsed(true);
    EXPECT_EQ(f.view->sidebar()->width(), ToolboxView::railWidth);
    EXPECT_TRUE(f.clock.pending.empty());
    f.window->hide();
}

TEST(Toolbox, AnOpenWindowTakesTheNewAppearanceWhenTheDesktopSwitches) {
    WindowFixture f;
    design::ColorScheme::apply(design::Appearance::light);
    struct BackToLight {
        ~BackToLight() { design::ColorScheme::apply(design::Appearance::light); }
    } restore;
    QCoreApplication::processEvents();
    QWidget* sidebar = f.view->sidebar();
    QLabel* title = nullptr;
    for (QLabel* l : f.view->currentPage()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Text")) title = l;
    ASSERT_TRUE(title);
    const QColor lightGround = sidebar->palette().color(QPalette::Window);
    const QColor lightInk = title->palette().color(QPalette::WindowText);

    design::ColorScheme::apply(design::Appearance::dark);
    QCoreApplication::processEvents();
    EXPECT_NE(sidebar->palette().color(QPalette::Window), lightGround);
    EXPECT_EQ(sidebar->palette().color(QPalette::Window),
              design::Palette::resolve(design::Token::background100, sidebar));
    EXPECT_NE(title->palette().color(QPalette::WindowText), lightInk);
    EXPECT_EQ(title->palette().color(QPalette::WindowText),
              design::Palette::resolve(design::Token::gray1000, title));
    EXPECT_EQ(f.view->searchField()->palette().color(QPalette::PlaceholderText),
              design::Palette::resolve(design::Token::gray700, f.view->searchField()));
    shot(f.window.get(), "switched-to-dark");
    f.window->hide();
}

// The page's scroll bar, drawn by Qt itself, takes the appearance as the rest of the window does.
TEST(Toolbox, TheScrollBarFollowsTheAppearance) {
    WindowFixture f({900, 420});
    struct BackToLight {
        QPalette palette = QApplication::palette();
        ~BackToLight() {
            design::ColorScheme::apply(design::Appearance::light);
            QApplication::setPalette(palette);
        }
    } restore;
    const auto barLightness = [&] {
        QCoreApplication::processEvents();
        return testing::scrollBarLightness(*f.view->currentPage());
    };
    design::ColorScheme::apply(design::Appearance::dark);
    EXPECT_LT(barLightness(), 90);
    shot(f.window.get(), "dark-scroll-bar");
    design::ColorScheme::apply(design::Appearance::light);
    EXPECT_GT(barLightness(), 170);
    f.window->hide();
}

// Takes PDFs only.
class PdfTool : public Tool {
  public:
    PdfTool()
        : Tool({.id = "testpdfs",
                .title = "Test PDFs",
                .category = ToolCategory::pdf,
                .modes = {{"go", "Go"}},
                .inputKind = InputKind::files({FileType::pdf()}, true)}) {}
    ToolResult perform(const ToolInput&, const std::string&, const Params&,
                       const ToolContext&) const override {
        return ToolResult::makeText("");
    }
};

TEST(Toolbox, OpeningRemembersRecentToolsAndHandsWaitingFilesOn) {
    ModelFixture f;
    ToolboxModel& s = f.model;
    s.open(tool("case"));
    s.open(tool("slug"));
    s.open(tool("case"));
    EXPECT_EQ(s.recent(), (std::vector<std::string>{"case", "slug"}));
    for (const char* id : {"json", "yaml", "csv", "uuid", "hash"}) s.open(tool(id));
    EXPECT_EQ(s.recent(), (std::vector<std::string>{"hash", "uuid", "csv", "yaml", "json"}));

    // Waiting files: the tool takes those it accepts, and the rest are let go.
    PdfTool pdfs;
    ScratchDir dir;
    const Path a = dir / "a.pdf", b = dir / "b.txt", c = dir / "c.pdf";
    for (const auto& p : {a, b, c}) std::ofstream(p) << "x";
    s.setDropped({a, b, c});
    s.open(pdfs);
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a, c}));
    EXPECT_TRUE(s.dropped().empty());
    f.model.setInput(QStringLiteral("kept"));
    s.open(tool("case"));  // nothing waiting: input and files stay
    EXPECT_EQ(f.model.input(), QStringLiteral("kept"));
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a, c}));

    // A command replaces the input, even with nothing; waiting files go to it instead of the
    // files it came with, as far as it takes them.
    s.setDropped({a, b});
    s.setSearch(QStringLiteral("x"));
    s.open(Command{&pdfs, pdfs.modes()[0]}, QString(), {c});
    EXPECT_EQ(f.model.input(), QString());
    EXPECT_EQ(f.model.files(), (std::vector<Path>{a}));
    EXPECT_TRUE(s.dropped().empty());
    EXPECT_TRUE(s.search().isEmpty());
    s.open(Command{&tool("case"), tool("case").modes()[1]}, QString(), {});
    EXPECT_EQ(f.model.modes().at("case"), tool("case").modes()[1].id);

    s.setSearch(QStringLiteral("x"));
    s.showCategory(ToolCategory::data);
    EXPECT_FALSE(s.toolID());
    EXPECT_FALSE(f.defaults->value(ToolboxModel::toolKey));
    EXPECT_TRUE(s.search().isEmpty());
}

// The model made at start reads the catalogue only when it first saves: a registry tool's
// secret still never reaches the settings file, while the value stays for this session.
TEST(Toolbox, ASecretStaysOutOfTheSettingsWhenTheCatalogueIsReadLate) {
    ScratchDir dir;
    auto defaults = std::make_shared<Defaults>(dir / "defaults.json");
    ToolboxModel model(defaults);
    model.setParamValues({{"hmac", {{"key", "hunter2"}, {"out", "b64"}}}});
    EXPECT_EQ(model.value(tool("hmac"), tool("hmac").parameters().at(0)), "hunter2");
    const auto saved = Defaults(dir / "defaults.json").value(ToolboxModel::paramsKey);
    ASSERT_TRUE(saved && saved->object());
    const Json* hmac = saved->find("hmac");
    ASSERT_TRUE(hmac && hmac->object());
    EXPECT_FALSE(hmac->find("key"));
    ASSERT_TRUE(hmac->find("out") && hmac->find("out")->string());
    EXPECT_EQ(*hmac->find("out")->string(), "b64");
}

TEST(Toolbox, RestartBringsBackWhatWasOnShow) {
    ScratchDir dir;
    const auto file = dir / "defaults.json";
    {
        WindowFixture f;
        f.window.reset();
        f.model.open(tool("slug"));
        f.model.open(tool("case"));
        f.model.setMode("case", "upper");
        f.model.setValue(tool("cidr"), tool("cidr").parameters().at(0), "20");
        ToolboxWindow window(f.model);
        window.present();
        window.resize(1000, 700);
        QCoreApplication::processEvents();
        window.hide();
        std::filesystem::copy_file(f.defaults->file(), file);
    }
    auto defaults = std::make_shared<Defaults>(file);
    ToolboxModel model(defaults);
    EXPECT_EQ(model.category(), ToolCategory::text);
    EXPECT_EQ(model.toolID(), std::optional<std::string>("case"));
    EXPECT_EQ(model.recent(), (std::vector<std::string>{"case", "slug"}));
    EXPECT_EQ(model.modes().at("case"), "upper");
    EXPECT_EQ(model.value(tool("cidr"), tool("cidr").parameters().at(0)), "20");
    ToolboxWindow window(model);
    window.present();
    EXPECT_EQ(window.size(), QSize(1000, 700));
    ASSERT_TRUE(window.view()->toolPage());
    EXPECT_EQ(window.view()->toolPage()->tool().id(), "case");
    window.hide();

    // Only the exact ids count: "Images" starts on the text category.
    defaults->set(ToolboxModel::categoryKey, std::string("Images"));
    EXPECT_EQ(ToolboxModel(defaults).category(), ToolCategory::text);
    defaults->set(ToolboxModel::categoryKey, std::string("images"));
    EXPECT_EQ(ToolboxModel(defaults).category(), ToolCategory::images);
    // A stored tool of another category shows that category's page with one crumb.
    ToolboxModel other(defaults);
    ToolboxView view(other);
    view.resize(1200, 800);
    EXPECT_EQ(view.toolPage(), nullptr);
    EXPECT_EQ(view.breadcrumb(), QStringList{QStringLiteral("Images")});
}

TEST(Toolbox, WaitingFilesShowTheToolsThatTakeThem) {
    ScratchDir dir;
    std::vector<Path> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(dir / ("f" + std::to_string(i) + ".json"));
        std::ofstream(files.back()) << "{}";
    }
    WindowFixture f;
    f.type("x");  // waiting files win over a search
    f.model.setDropped({files[0]});
    EXPECT_EQ(f.view->breadcrumb(), QStringList{QStringLiteral("Dropped files")});
    EXPECT_EQ(f.view->pageTitle(), QStringLiteral("f0.json"));
    const auto taking = ToolRegistry::tools(std::vector<Path>{files[0]});
    const QString line = taking.empty()       ? QStringLiteral("No tool opens this file type.")
                         : taking.size() == 1 ? QStringLiteral("1 tool can open it. Pick one.")
                                              : QString::number(taking.size()) +
                                                    QStringLiteral(" tools can open it. Pick one.");
    EXPECT_EQ(f.view->pageLine(), line);
    // The row's description arrives from a worker.
    auto* first = f.view->currentPage()->findChild<FileListView*>(QStringLiteral("droppedFiles"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->files()->entry(0).arrived; }, 5000));
    first->viewport()->update();
    shot(f.window.get(), "drop-suggestions");

    auto moreLine = [&]() -> QString {
        for (auto* l : f.view->currentPage()->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("and "))) return l->text();
        return {};
    };
    struct Case {
        std::size_t count;
        const char* more;
    };
    for (const Case c : {Case{6, ""}, Case{7, "and 1 more"}, Case{8, "and 2 more"}}) {
        f.model.setDropped({files.begin(), files.begin() + long(c.count)});
        EXPECT_EQ(f.view->pageTitle(), QString::number(c.count) + QStringLiteral(" files"));
        EXPECT_EQ(moreLine(), QString::fromUtf8(c.more)) << c.count;
    }
    // The waiting files show in the file pages' own rows, six at most.
    auto* rows = f.view->currentPage()->findChild<FileListView*>(QStringLiteral("droppedFiles"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->files()->files(), (std::vector<Path>{files.begin(), files.begin() + 6}));
    EXPECT_TRUE(rows->files()->note().isEmpty());
    EXPECT_FALSE(rows->files()->compact);
    // Removing a row lets go of every entry of that file; Cancel lets go of all of them.
    f.model.setDropped({files[0], files[1], files[0]});
    rows = f.view->currentPage()->findChild<FileListView*>(QStringLiteral("droppedFiles"));
    ASSERT_TRUE(rows);
    QCoreApplication::processEvents();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->removeRect(0).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.model.dropped(), std::vector<Path>{files[1]});
    QAbstractButton* cancel = nullptr;
    for (auto* b : f.view->currentPage()->findChildren<QAbstractButton*>())
        if (b->text() == QStringLiteral("Cancel")) cancel = b;
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model.dropped().empty());
    EXPECT_EQ(f.view->breadcrumb(), QStringList{QStringLiteral("Search")});
}

// A file dropped on the program reaches the tool picked next from the sidebar's recent rows, as
// from its card: the page lists that file and none of an earlier tool's.
TEST(Toolbox, DroppedFilesReachAToolPickedFromTheRecentRows) {
    ScratchDir dir;
    const Path earlier = dir / "earlier.txt", notes = dir / "notes.pdf";
    std::ofstream(earlier) << "plain";
    std::ofstream(notes) << "%PDF-1.4\n";
    WindowFixture f;
    f.model.open(tool("pdfinfo"));
    f.model.open(tool("case"));
    f.model.setFiles({earlier});
    f.model.setDropped({notes});
    QCoreApplication::processEvents();
    ASSERT_EQ(f.view->breadcrumb(), QStringList{QStringLiteral("Dropped files")});
    auto* recent = f.view->sidebarEntry(QStringLiteral("PDF text and info"));
    ASSERT_TRUE(recent);
    QTest::mouseClick(recent, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.model.files(), std::vector<Path>{notes});
    EXPECT_TRUE(f.model.dropped().empty());
    ASSERT_TRUE(f.view->toolPage());
    EXPECT_EQ(f.view->toolPage()->tool().id(), "pdfinfo");
    for (auto* label : f.view->toolPage()->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("Skipped")))
            << label->text().toStdString();
        EXPECT_NE(label->text(), QStringLiteral("No files"));
    }
    shot(f.window.get(), "dropped-file-from-recent");
}

// The search field's trailing mark: the clear button while it holds text, the Ctrl+F hint while
// it is empty, also when a pick (a card, a recent row) empties it.
TEST(Toolbox, TheEmptiedSearchShowsItsKeyHintAgain) {
    WindowFixture f;
    f.model.open(tool("case"));
    QWidget* box = f.view->searchField()->parentWidget();
    auto* clear = box->findChild<QAbstractButton*>(QStringLiteral("searchClear"));
    auto* hint = box->findChild<QWidget*>(QStringLiteral("searchKeyHint"));
    ASSERT_TRUE(clear && hint);
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear"));
    const auto expectEmpty = [&](const char* after) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.view->searchField()->text().isEmpty()) << after;
        EXPECT_FALSE(clear->isVisible()) << after;
        EXPECT_TRUE(hint->isVisible()) << after;
    };
    expectEmpty("opening");
    struct Pick {
        const char* name;
        std::function<QAbstractButton*()> find;
    };
    const Pick picks[] = {
        {"a card", [&]() -> QAbstractButton* { return f.view->card("json"); }},
        {"a recent row",
         [&]() -> QAbstractButton* {
             return f.view->sidebarEntry(QString::fromStdString(tool("case").title()));
         }},
    };
    for (const Pick& pick : picks) {
        f.type("js");
        EXPECT_TRUE(clear->isVisible()) << pick.name;
        EXPECT_FALSE(hint->isVisible()) << pick.name;
        shot(f.window.get(), "search-typed");
        QAbstractButton* target = pick.find();
        ASSERT_TRUE(target) << pick.name;
        QTest::mouseClick(target, Qt::LeftButton);
        expectEmpty(pick.name);
        ASSERT_TRUE(f.view->toolPage()) << pick.name;
    }
    shot(f.window.get(), "search-emptied-by-a-pick");
}

// While files wait, a typed search narrows the tools suggested for them to the ones it matches:
// the suggestions stay on show, under the "Dropped files" crumb, and the field's text stays.
TEST(Toolbox, ASearchNarrowsTheToolsSuggestedForWaitingFiles) {
    ScratchDir dir;
    const Path data = dir / "data.json";
    std::ofstream(data) << "{\"a\": 1}";
    WindowFixture f;
    f.model.setDropped({data});
    const auto suggested = [&] {
        std::vector<std::string> ids;
        // The cards have no meta-object of their own: found as buttons, told apart by type.
        for (auto* button : f.view->currentPage()->findChildren<QAbstractButton*>())
            if (auto* card = dynamic_cast<ToolCard*>(button);
                card && card->isVisibleTo(f.view->currentPage()))
                ids.push_back(card->tool().id());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    std::vector<std::string> all;
    for (const Tool* t : ToolRegistry::tools(std::vector<Path>{data})) all.push_back(t->id());
    std::sort(all.begin(), all.end());
    ASSERT_GE(all.size(), 2u) << "a JSON file has several tools";
    ASSERT_EQ(suggested(), all);
    const QString line = f.view->pageLine();
    shot(f.window.get(), "drop-suggestions-all");
    // Each search gives the waiting file's tools that the same search lists without files.
    struct Case {
        const char* typed;
    };
    for (const Case c : {Case{"json"}, Case{"yaml"}, Case{"csv"}}) {
        f.view->searchField()->clear();
        f.type(QString::fromUtf8(c.typed));
        std::set<std::string> matching;
        for (const Command& m : ToolRegistry::search(c.typed, 100000))
            matching.insert(m.tool->id());
        std::vector<std::string> expected;
        for (const auto& id : all)
            if (matching.count(id)) expected.push_back(id);
        EXPECT_EQ(suggested(), expected) << c.typed;
        EXPECT_LT(expected.size(), all.size()) << c.typed << " narrows the list";
        EXPECT_EQ(f.view->breadcrumb(), QStringList{QStringLiteral("Dropped files")});
        EXPECT_EQ(f.view->pageTitle(), QStringLiteral("data.json"));
        EXPECT_EQ(f.view->searchField()->text(), QString::fromUtf8(c.typed));
        if (!expected.empty()) EXPECT_EQ(f.view->pageLine(), line) << c.typed;
        shot(f.window.get(), (std::string("drop-suggestions-search-") + c.typed).c_str());
    }
    // A search none of them match says so; emptying it brings every suggestion back.
    f.view->searchField()->clear();
    f.type("zzqqxxv");
    EXPECT_TRUE(suggested().empty());
    EXPECT_EQ(f.view->pageLine(), QStringLiteral("No tools for it match \u201Czzqqxxv\u201D."));
    shot(f.window.get(), "drop-suggestions-search-none");
    f.view->searchField()->clear();
    EXPECT_EQ(suggested(), all);
    EXPECT_EQ(f.view->pageLine(), line);
}

TEST(Toolbox, PaletteCtrlReturnOpensTheCommandWithTheClipboard) {
    ensureApp();
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    AppDelegate delegate;
    delegate.launch();
    PaletteController& palette = *delegate.palette();
    palette.show();
    QTest::keyClicks(palette.view()->searchField(), "Case: UPPERCASE");
    ASSERT_TRUE(palette.model().selected());
    ASSERT_EQ(palette.model().selected()->id(), "case.upper");
    QTest::keyClick(palette.view()->searchField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(palette.isShown());
    ToolboxWindow* window = delegate.toolboxWindow();
    ASSERT_TRUE(window && window->isVisible());
    ToolPage* page = window->view()->toolPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tool().id(), "case");
    EXPECT_EQ(page->modeID(), "upper");
    EXPECT_EQ(page->inputEditor()->text(), QStringLiteral("hello"));
    window->hide();
}

TEST(ToolSymbols, EveryToolAndCategoryHasAShippedIcon) {
    ensureApp();
    auto shipped = [](std::string_view name) {
        const auto file = design::Symbols::fileFor(name);
        return !file.empty() && std::filesystem::exists(dataFile("icons", std::string(file)));
    };
    // Every tool is drawn with the symbol it declares, or without one its category's, and that
    // symbol has a shipped icon: a name the app doesn't know fails here by the tool's id instead
    // of being drawn as its category.
    ASSERT_FALSE(ToolRegistry::tools().empty());
    for (const Tool* t : ToolRegistry::tools()) {
        const std::string_view drawn =
            t->symbol().empty() ? categorySymbol(t->category()) : std::string_view(t->symbol());
        EXPECT_TRUE(shipped(drawn)) << t->id() << " declares \"" << drawn
                                    << "\", which has no icon in app/design/Symbols.cpp";
        EXPECT_EQ(ToolSymbols::symbol(*t), drawn) << t->id();
    }
    for (ToolCategory c : allCategories()) EXPECT_TRUE(shipped(categorySymbol(c))) << categoryId(c);
    for (const char* own :
         {"sidebar.left", "chevron.right", "xmark.circle.fill", "arrow.right", "magnifyingglass"})
        EXPECT_TRUE(shipped(own)) << own;
    // The category of programs that act on this computer reads so, its id unchanged.
    EXPECT_EQ(categoryTitle(ToolCategory::mac), "Computer");
    EXPECT_EQ(categoryBlurb(ToolCategory::mac),
              QStringLiteral(
                  "Windows, clipboard, timers, system actions and cleanup for your computer."));
    // A tool the table does not know is drawn with its category's symbol.
    ImageTool later;
    EXPECT_EQ(ToolSymbols::symbol(later), categorySymbol(ToolCategory::images));
}

}  // namespace
}  // namespace quorvant::app
