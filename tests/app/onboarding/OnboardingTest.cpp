// The welcome tour with its real widgets, offscreen, over fresh settings and injected probes:
// the first start, choosing a module, closing half-way and reopening from the tray, the finish
// page from "--onboarding finish", finishing with nothing chosen, and a picture of each page in
// both appearances.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "PermissionsTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/links/LaunchHandOff.hpp"
#include "app/onboarding/OnboardingView.hpp"
#include "app/permissions/Parts.hpp"
#include "app/permissions/PermissionCenter.hpp"
#include "app/permissions/PermissionViews.hpp"
#include "app/toolbox/ToolboxWindow.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Searches the whole tree under root by object name. A null root gives null, so lookups can be
// nested: a missing outer widget turns into a missing inner one instead of a crash.
template <typename W = QWidget>
W* named(QWidget* root, const QString& name) {
    return root ? root->findChild<W*>(name) : nullptr;
}

QString labelText(QWidget* root, const QString& name) {
    auto* label = named<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Handling one event can post others, so several passes run before a test looks at the widgets.
// This doesn't wait for timers that are not due yet.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Settles first, so that the picture shows the finished layout and not a page still waiting for
// its events. The picture is for looking at; nothing here compares it with an earlier one.
void shot(QWidget* w, const QString& name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    settle();
    w->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/%1.png").arg(name));
}

// The order of the members matters. The environment variable needs the directory's path, and the
// delegate must be created while both are in place. Destruction runs the other way round, so the
// delegate is gone before the variable is restored and the directory is released.
struct Program {
    ScratchDir config;
    ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    // Shared with the probes handed to the delegate, so a test can change an answer while the
    // program runs. The change shows once the permission center is refreshed.
    std::shared_ptr<ProbeAnswers> answers = std::make_shared<ProbeAnswers>();
    std::unique_ptr<AppDelegate> delegate;

    // Stops after launch() and leaves finishLaunching() or showOnboarding() to each test, which
    // can then write settings or answers before the tour is opened. The probes go in before
    // launch() so that the fake ones are there from the start.
    Program() {
        ensureApp();
        delegate = std::make_unique<AppDelegate>();
        delegate->setPermissionProbes(std::make_unique<FakeProbes>(answers));
        delegate->launch();
    }
    OnboardingWindow* tour() const { return delegate->onboardingWindow(); }
    // Null as long as no tour has been opened, which is why tests assert on it or on tour() before
    // going further.
    OnboardingView* view() const { return tour() ? tour()->view() : nullptr; }
    // Looks the button up by name at each press, since moving to another step brings a new page
    // with its own buttons. A failed assertion here leaves just this function; the calling test
    // goes on.
    void press(const char* button) {
        auto* b = named<QAbstractButton>(view(), QString::fromLatin1(button));
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    QString primaryText() const {
        return view() && view()->primaryButton() ? view()->primaryButton()->text() : QString();
    }
    // Reads through a new Defaults and not the delegate's own object. A key that is absent or
    // holds something other than a boolean counts as false, so a false result doesn't prove that
    // false was written.
    bool flag(const char* key) const {
        auto v = Defaults().value(key);
        return v && v->boolean() && *v->boolean();
    }
};

// One continuous run: each part starts from the state left by the one before, so the blocks can't
// be reordered. The choice made on the modules page is what the permissions page names and what
// reopening from the tray must bring back.
TEST(Onboarding, FirstStartChooseCloseHalfWayAndResumeFromTheTray) {
    Program p;
    // No arguments and an empty settings directory: the tour opens by itself.
    p.delegate->finishLaunching({});
    ASSERT_TRUE(p.tour());
    EXPECT_TRUE(p.tour()->isVisible());
    EXPECT_EQ(p.tour()->size(), QSize(600, 640));
    EXPECT_EQ(p.view()->model().step(), Step::welcome);
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepCounter")), QStringLiteral("Step 1 of 4"));
    EXPECT_EQ(labelText(p.view(), QStringLiteral("pageTitle")),
              QStringLiteral("Your computer\u2019s missing toolbox"));
    // The Return key in "Press ↩ to run it…" is the shipped symbol, in no font's own drawing.
    auto* returnKey = named<SymbolView>(p.view(), QStringLiteral("returnKey"));
    ASSERT_TRUE(returnKey);
    EXPECT_EQ(returnKey->name(), QStringLiteral("return"));
    EXPECT_FALSE(design::Symbols::fileFor("return").empty());
    // The symbol stays in the accessible name, where a screen reader needs the whole sentence,
    // while the loop below checks that no label draws it as text.
    EXPECT_EQ(named(p.view(), QStringLiteral("detail"))->accessibleName(),
              QStringLiteral("Press \u21A9 to run it on whatever you copied."));
    for (QLabel* label : p.view()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QChar(0x21A9))) << label->text().toStdString();
    // Keys in this desktop's words, and no drop on the tray icon, which takes none here.
    QStringList texts;
    for (QLabel* label : p.view()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ctrl+Shift+Space")));
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QChar(0x21E7))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("onto the icon"))) << text.toStdString();
    }
    // No Back on the welcome page, and Escape does nothing there.
    EXPECT_FALSE(p.view()->backButton());
    QTest::keyClick(p.view(), Qt::Key_Escape);
    EXPECT_EQ(p.view()->model().step(), Step::welcome);

    EXPECT_EQ(p.primaryText(), QStringLiteral("Set up"));
    p.press("primary");
    EXPECT_EQ(p.view()->model().step(), Step::modules);
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepTitle")), QStringLiteral("Modules"));
    // Pressing the row's text, not only its switch, chooses the module.
    QWidget* expander = named(p.view(), QStringLiteral("expander"));
    ASSERT_TRUE(expander);
    // The point is in the row's own coordinates, near its left end. Without a point the click
    // would land in the middle of the row.
    QTest::mouseClick(expander, Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    EXPECT_EQ(p.view()->model().modules(), std::set<Module>{Module::expander});
    EXPECT_TRUE(named<QAbstractButton>(expander, QStringLiteral("toggle"))->isChecked());
    // The choice is stored as soon as it is made, before Continue is pressed. Resuming after a
    // close half-way depends on this.
    EXPECT_TRUE(Defaults().value(OnboardingModel::modulesKey));

    p.press("primary");  // Continue
    EXPECT_EQ(p.view()->model().step(), Step::permissions);
    EXPECT_EQ(p.primaryText(), QStringLiteral("Skip for now"));
    auto* list = p.view()->findChild<PermissionList*>();
    ASSERT_TRUE(list);
    // The lookup is limited to one permission's row, because several rows can each have a label
    // named "neededFor".
    EXPECT_EQ(
        labelText(named(list, QStringLiteral("inputMonitoring")), QStringLiteral("neededFor")),
        QStringLiteral("Needed for Text expander, which you turned on."));
    // Permissions are watched while this page is open; closing the tour further down must end
    // that.
    EXPECT_TRUE(p.delegate->permissionCenter().watching());
    // The first allowed permission turns "Skip for now" into "Continue".
    (*p.answers)[Permission::automation] = {Sensed::yes, {}};
    // Changing the map alone tells nobody. The refresh asks the probes again, and the button's
    // text follows from the new answers.
    p.delegate->permissionCenter().refresh();
    settle();
    EXPECT_EQ(p.primaryText(), QStringLiteral("Continue"));
    // Takes the permission back, so that the rest of the test runs with nothing allowed, as it
    // began.
    p.answers->clear();
    p.delegate->permissionCenter().refresh();
    settle();

    // Closed half-way: never shown by itself again, the toolbox opens, the choices wait.
    p.tour()->close();
    settle();
    EXPECT_TRUE(p.flag("onboarded"));
    EXPECT_FALSE(p.delegate->permissionCenter().watching());
    ASSERT_TRUE(p.delegate->toolboxWindow());
    EXPECT_TRUE(p.delegate->toolboxWindow()->isVisible());
    // Until the tour is finished the choice lives under the tour's own key, and the module's
    // switch is not turned on.
    EXPECT_FALSE(p.flag("module.expander"));

    ASSERT_TRUE(p.delegate->perform("openOnboarding"));
    settle();
    ASSERT_TRUE(p.tour() && p.tour()->isVisible());
    // Reopening resumes at the page that was open at the close, with the same module still chosen.
    EXPECT_EQ(p.view()->model().step(), Step::permissions);
    EXPECT_EQ(p.view()->model().modules(), std::set<Module>{Module::expander});
    p.press("back");
    EXPECT_EQ(p.view()->model().step(), Step::modules);
    // Steps are stored counting from zero: welcome is 0, modules 1, permissions 2. Going back from
    // permissions therefore stores 1, again at once and not at the end.
    EXPECT_EQ(*Defaults().value(OnboardingModel::stepKey)->integer(), 1);
}

TEST(Onboarding, TheFinishFlagOpensTheSummaryAndFinishingWritesEveryModule) {
    Program p;
    // With the tour already marked as done, it is the argument that opens it here and not a first
    // start.
    Defaults().set("onboarded", Json(true));
    Json chosen = Json::emptyArray();
    chosen.push(Json("expander"));
    // A name that matches no module is skipped when the list is read: the summary below shows
    // "Text expander" alone.
    chosen.push(Json("noSuchModule"));
    p.delegate->defaults().set(OnboardingModel::modulesKey, chosen);
    setOn(p.delegate->defaults(), Module::folderActions, true);  // the stored choice wins
    p.delegate->finishLaunching({QStringLiteral("--onboarding"), QStringLiteral("finish")});
    ASSERT_TRUE(p.tour());
    EXPECT_EQ(p.view()->model().step(), Step::finish);
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepTitle")), QStringLiteral("Done"));
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepCounter")), QStringLiteral("Step 4 of 4"));
    // The bars are numbered from 0 to 3, and the last one counts as done too while the finish page
    // is showing.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            named(p.view(), QStringLiteral("progress%1").arg(i))->property("done").toBool());
    EXPECT_EQ(labelText(named(p.view(), QStringLiteral("modulesRow")), QStringLiteral("value")),
              QStringLiteral("Text expander"));
    EXPECT_EQ(labelText(named(p.view(), QStringLiteral("permissionsRow")), QStringLiteral("value")),
              QStringLiteral("0 of 9 allowed"));
    // The warning names the permissions that the chosen modules lack. With the expander chosen
    // these are two of the nine; once nothing is chosen, the whole row goes away.
    EXPECT_EQ(labelText(p.view(), QStringLiteral("warning")),
              QStringLiteral("Accessibility and Input monitoring not allowed yet"));
    EXPECT_TRUE(named(named(p.view(), QStringLiteral("permissionsRow")), QStringLiteral("notOk")));
    // The finish page has no Back; "Review" is the way to the permissions from here.
    EXPECT_FALSE(p.view()->backButton());

    // "Review" goes back to the permissions.
    p.press("review");
    EXPECT_EQ(p.view()->model().step(), Step::permissions);
    p.press("primary");
    EXPECT_EQ(p.view()->model().step(), Step::finish);

    // Nothing chosen: nine switches written off, and the summary says so.
    p.view()->model().setChosen(Module::expander, false);
    // The model was changed directly and not through a click, so the summary is drawn afresh
    // before its texts are read.
    p.view()->rebuild();
    settle();
    EXPECT_EQ(labelText(named(p.view(), QStringLiteral("modulesRow")), QStringLiteral("value")),
              QStringLiteral("None turned on"));
    EXPECT_FALSE(named(p.view(), QStringLiteral("warningRow")));
    EXPECT_EQ(p.primaryText(), QStringLiteral("Start using Quorvant"));
    // Return acts as the primary button, so this finishes the tour.
    QTest::keyClick(p.view(), Qt::Key_Return);
    settle();
    // Created after the finish, so it holds what was stored by then.
    const Defaults stored;
    for (Module m : allModules()) {
        const auto v = stored.value(moduleKey(m));
        // Checks first that a boolean is there at all. flag() would not do, as it gives false for
        // a missing key as well. Folder actions, on at the start of this test, must now be stored
        // as off.
        ASSERT_TRUE(v && v->boolean()) << moduleKey(m);
        EXPECT_FALSE(*v->boolean()) << moduleKey(m);
    }
    // Finishing removes the stored step and choice, while a close half-way keeps both for the next
    // time.
    EXPECT_FALSE(stored.value(OnboardingModel::stepKey));
    EXPECT_FALSE(stored.value(OnboardingModel::modulesKey));
    EXPECT_TRUE(p.flag("onboarded"));
    EXPECT_FALSE(p.tour()->isVisible());
    ASSERT_TRUE(p.delegate->toolboxWindow());
    EXPECT_TRUE(p.delegate->toolboxWindow()->isVisible());
}

// A later start hands its arguments over the way the executable does, paths made absolute first:
// a step name is the option's value, never a file, wherever the tour stands.
TEST(Onboarding, ALaterStartOpensTheTourAtTheNamedStep) {
    Program p;
    // Marked as done, so the plain start below opens no tour and the first handover is what
    // creates it.
    p.delegate->defaults().set(OnboardingModel::onboardedKey, Json(true));
    p.delegate->finishLaunching({});
    ASSERT_FALSE(p.tour());
    // If a step name were taken for a relative path, "permissions" would arrive as
    // "/home/u/work/permissions" and match no step.
    const auto handOver = [&](const std::vector<std::string>& arguments) {
        QStringList handed;
        for (const auto& a : links::resolveLaunchArguments(arguments, "/home/u/work"))
            handed << QString::fromStdString(a);
        p.delegate->handleArguments(handed);
        settle();
    };
    // A toolbox that was never created and one that is hidden both count as not shown.
    const auto toolboxShown = [&] {
        return p.delegate->toolboxWindow() && p.delegate->toolboxWindow()->isVisible();
    };

    handOver({"--onboarding", "permissions"});
    ASSERT_TRUE(p.tour());
    EXPECT_TRUE(p.tour()->isVisible());
    EXPECT_EQ(p.view()->model().step(), Step::permissions);
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepCounter")), QStringLiteral("Step 3 of 4"));
    EXPECT_FALSE(toolboxShown());
    shot(p.tour(), QStringLiteral("onboarding-handed-permissions"));

    // Open already: it moves to the step named, still with nothing dropped anywhere.
    handOver({"--onboarding", "modules"});
    EXPECT_EQ(p.view()->model().step(), Step::modules);
    // Without a step name the tour stays where it stands, here on modules, instead of starting
    // over.
    handOver({"--onboarding"});
    EXPECT_EQ(p.view()->model().step(), Step::modules);
    EXPECT_FALSE(toolboxShown());
}

// The permissions page scrolls; its scroll bar, drawn by Qt itself, takes the dark appearance
// with the rest of the tour and goes back with it.
TEST(Onboarding, TheScrollBarFollowsTheAppearance) {
    Program p;
    // The appearance and the application's palette are shared by the whole process, so a test that
    // runs later would inherit the dark ones. The destructor puts them back even when an assertion
    // leaves the test early. The saved palette is set last, so that it replaces whatever applying
    // the light appearance has set.
    struct BackToLight {
        QPalette palette = QApplication::palette();
        ~BackToLight() {
            design::ColorScheme::apply(design::Appearance::light);
            QApplication::setPalette(palette);
        }
    } restore;
    p.delegate->finishLaunching({QStringLiteral("--onboarding"), QStringLiteral("permissions")});
    ASSERT_TRUE(p.view());
    p.view()->setReduceMotion(true);
    const auto barLightness = [&] {
        settle();
        return testing::scrollBarLightness(*p.view());
    };
    design::ColorScheme::apply(design::Appearance::dark);
    // The two bounds lie far apart, below 90 for dark and above 170 for light, so a bar that keeps
    // its former appearance fails one of the checks. Going back to light after dark shows that the
    // change works in both directions.
    EXPECT_LT(barLightness(), 90);
    shot(p.tour(), QStringLiteral("onboarding-permissions-dark-scroll-bar"));
    design::ColorScheme::apply(design::Appearance::light);
    EXPECT_GT(barLightness(), 170);
}

// Works on the model alone, with its own settings file and no delegate or windows. The model reads
// the settings when it is built, so each change to them is followed by a new model.
TEST(Onboarding, SeedingAndTheFirstStep) {
    ensureApp();
    ScratchDir dir;
    Defaults d(dir / "d.json");
    PermissionCenter center(d, std::make_unique<FakeProbes>(std::make_shared<ProbeAnswers>()), {});
    setOn(d, Module::folderActions, true);
    OnboardingModel fromFlags(d, center, {}, Step::welcome, {});
    EXPECT_EQ(fromFlags.modules(), std::set<Module>{Module::folderActions});
    EXPECT_EQ(fromFlags.modulesValue(), QStringLiteral("Folder actions"));
    // An empty list is a choice too, that of no module. It wins over the folder actions flag,
    // which is still on; the flags count when no usable list is stored.
    d.set(OnboardingModel::modulesKey, Json::emptyArray());
    OnboardingModel empty(d, center, {}, Step::welcome, {});
    EXPECT_TRUE(empty.modules().empty());
    d.set(OnboardingModel::modulesKey, Json("clipboard"));  // not an array: the flags count
    EXPECT_EQ(OnboardingModel(d, center, {}, Step::welcome, {}).modules(),
              std::set<Module>{Module::folderActions});

    struct Case {
        QStringList arguments;
        std::optional<Json> stored;
        Step expected;
    };
    // A step named in the arguments beats the stored one, so "finish" wins over 1. Names must
    // match exactly: "Finish" is ignored and the stored 1 gives modules. The option alone resumes
    // at the stored 2, permissions. A number past the last step, a string instead of a number, or
    // nothing stored gives welcome.
    const Case cases[] = {
        {{QStringLiteral("--onboarding"), QStringLiteral("finish")}, Json(1), Step::finish},
        {{QStringLiteral("--onboarding"), QStringLiteral("Finish")}, Json(1), Step::modules},
        {{QStringLiteral("--onboarding")}, Json(2), Step::permissions},
        {{}, Json(7), Step::welcome},
        {{}, Json("2"), Step::welcome},
        {{}, std::nullopt, Step::welcome},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            d.set(OnboardingModel::stepKey, *c.stored);
        } else {
            // The cases share one settings file, so the value left by the case before has to go.
            d.remove(OnboardingModel::stepKey);
        }
        EXPECT_EQ(OnboardingModel::firstStep(c.arguments, d), c.expected)
            << c.arguments.join(u' ').toStdString();
    }

    // Going past either end does nothing; the login entry is set only when the choice differs.
    int registrations = 0;
    bool enabled = true;
    // Stands in for the system's login entry. Both functions refer to the locals above, which must
    // outlive the model that uses them.
    LoginSwitch login{.isEnabled = [&] { return enabled; },
                      .set =
                          [&](bool on) {
                              ++registrations;
                              enabled = on;
                          }};
    OnboardingModel tour(d, center, login, Step::finish, {});
    tour.go(+1);
    EXPECT_EQ(tour.step(), Step::finish);
    EXPECT_TRUE(tour.openAtLogin());
    // The model took its choice from isEnabled, which says true, and nothing has changed it, so
    // finishing has nothing to set. After the choice becomes false it differs from the entry, and
    // the second finish sets it exactly once.
    tour.finishOnboarding();
    EXPECT_EQ(registrations, 0);
    tour.setOpenAtLogin(false);
    tour.finishOnboarding();
    EXPECT_EQ(registrations, 1);
    EXPECT_FALSE(enabled);
}

TEST(Onboarding, PicturesOfEveryPageInBothAppearances) {
    Program p;
    (*p.answers)[Permission::screenRecording] = {Sensed::yes, {}};
    (*p.answers)[Permission::automation] = {Sensed::yes, {}};
    (*p.answers)[Permission::fullDisk] = {Sensed::yes, {}};
    // Makes the center take up the three answers before the tour opens, so the pictures show
    // allowed and refused permissions side by side.
    p.delegate->permissionCenter().refresh();
    p.delegate->showOnboarding({});
    ASSERT_TRUE(p.view());
    p.view()->model().setChosen(Module::clipboard, true);
    p.view()->model().setChosen(Module::expander, true);
    // In the order of the steps, since the index of the loop below both names the picture and
    // counts the pages.
    const char* names[] = {"welcome", "modules", "permissions", "finish"};
    for (auto appearance : {design::Appearance::light, design::Appearance::dark}) {
        const QString suffix = appearance == design::Appearance::dark ? QStringLiteral("dark")
                                                                      : QStringLiteral("light");
        design::Palette::force(p.tour(), appearance);
        // Each picture shows one page, not a cross-fade.
        p.view()->setReduceMotion(true);
        while (p.view()->model().step() != Step::welcome) p.view()->model().go(-1);
        // In the first round the tour is already at welcome, so the loop above takes no step and
        // causes no redraw. The rebuild brings in the forced appearance and the modules chosen
        // directly on the model.
        p.view()->rebuild();
        for (int i = 0; i < 4; ++i) {
            settle();
            shot(p.tour(), QStringLiteral("onboarding-%1-%2").arg(QLatin1String(names[i]), suffix));
            // At the last page this does nothing, so the first round ends on finish and the second
            // has to walk back to welcome.
            p.view()->model().go(+1);
        }
    }
}

// The tour's pages name this system's own things: a Linux laptop has a touchpad.
TEST(Onboarding, ThePagesSpeakOfTheTouchpad) {
    Program p;
    p.delegate->showOnboarding({});
    ASSERT_TRUE(p.view());
    p.view()->setReduceMotion(true);
    // Gathers the texts of all four pages, because each page's labels have to be read while that
    // page is up.
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        settle();
        // Labels that are themselves hidden, or sit in a hidden part of the tour, are left out:
        // what counts is what a user would read.
        for (auto* label : p.tour()->findChildren<QLabel*>())
            if (label->isVisibleTo(p.tour())) seen << label->text();
        if (p.view()->model().step() == Step::modules)
            shot(p.tour(), QStringLiteral("onboarding-modules-touchpad"));
        p.view()->model().go(+1);
    }
    // Also proves that texts were gathered at all; with an empty list the loop below would pass
    // without checking anything.
    EXPECT_TRUE(
        seen.contains(QStringLiteral("Natural scrolling on the touchpad, classic on the mouse.")))
        << seen.join(u'|').toStdString();
    for (const QString& text : seen)
        EXPECT_FALSE(text.contains(QStringLiteral("trackpad"), Qt::CaseInsensitive))
            << text.toStdString();
}

TEST(Onboarding, StepsCrossFadeOnTheClockOrSwapAtOnceWithReducedMotion) {
    Program p;
    p.delegate->showOnboarding({});
    ASSERT_TRUE(p.view());
    settle();
    // Holds the scheduled callbacks until the test fires them, so the fade advances frame by frame
    // without real time passing.
    testing::ManualClock clock;
    p.view()->setMotion(clock.scheduler(), false);
    p.view()->model().go(+1);
    settle();
    // The new page is there at once, fully transparent, under a picture of the old one.
    EXPECT_EQ(labelText(p.view(), QStringLiteral("stepTitle")), QStringLiteral("Modules"));
    auto* fading = p.view()->fadingPage();
    ASSERT_TRUE(fading);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(p.view()->page()->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    // Frames of at most 16 ms add up to the 150 ms of the fade.
    int elapsed = 0, frames = 0;
    // The limit of 100 frames makes a fade that keeps scheduling itself fail the checks below
    // instead of hanging the test.
    while (!clock.pending.empty() && frames < 100) {
        // The delay is read before the callback is fired, since firing uses up that entry. With
        // frames of 16 ms the fade takes ten: nine make 144 ms and the last one adds the remaining
        // 6.
        elapsed += clock.pending.front().first;
        clock.fire();
        ++frames;
        // Three frames of 16 ms are 48 of the 150 ms, so the new page must be partly transparent
        // here.
        if (frames == 3) {
            EXPECT_GT(effect->opacity(), 0.0);
            EXPECT_LT(effect->opacity(), 1.0);
            shot(p.tour(), QStringLiteral("onboarding-crossfade"));
        }
    }
    EXPECT_EQ(elapsed, OnboardingView::fadeMs);
    EXPECT_FALSE(p.view()->fadingPage());
    // Qt deletes an effect that is taken off its widget, so the effect pointer from above must not
    // be used from here on.
    EXPECT_FALSE(p.view()->page()->graphicsEffect());

    // Reduced motion: the next page replaces the old one with nothing left to run.
    p.view()->setMotion(clock.scheduler(), true);
    p.view()->model().go(+1);
    settle();
    EXPECT_EQ(p.view()->model().step(), Step::permissions);
    EXPECT_FALSE(p.view()->fadingPage());
    EXPECT_FALSE(p.view()->page()->graphicsEffect());
    EXPECT_TRUE(clock.pending.empty());
}

}  // namespace
}  // namespace quorvant::app
