// The permission centre over injected probes, the Permissions window with its real widgets, the
// module switches and the start's choice between the tour and the Permissions window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <chrono>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "PermissionsTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/SingleInstance.hpp"
#include "app/Toast.hpp"
#include "app/design/Palette.hpp"
#include "app/links/Links.hpp"
#include "app/links/ToolboxOpener.hpp"
#include "app/onboarding/OnboardingView.hpp"
#include "app/permissions/PermissionViews.hpp"
#include "app/permissions/PermissionsWindow.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {
namespace {

using namespace quorvant::testing;

// Wall-clock seconds since the epoch, with fractions. The launch tests subtract an age from it to
// store a request time, so it has to run on the same scale as the clock the program compares that
// time with; a steady clock has no such fixed origin.
double now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A centre over fake probes and a scratch settings file, on a manual clock.
struct CenterFixture {
    // Members are built from top to bottom and destroyed in reverse. The directory has to exist
    // before the settings file in it is opened, and the centre, declared last, goes first, while
    // the settings, the clock and the toast list it refers to are still alive.
    ScratchDir dir;
    Defaults defaults{dir / "defaults.json"};
    // Shared between the test and the fake probes: a test changes an entry here and the centre
    // sees it at its next refresh, without the probes being replaced.
    std::shared_ptr<ProbeAnswers> answers = std::make_shared<ProbeAnswers>();
    // Borrowed. The centre owns the object after the constructor, so the pointer is good only as
    // long as the centre lives.
    FakeProbes* probes = nullptr;
    ManualClock clock;
    std::vector<QString> toasts;
    int relaunches = 0;
    // Stands still during a test, so a stored request time can be compared exactly.
    double clockNow = 1'000'000;
    std::unique_ptr<PermissionCenter> center;

    // The sinks below capture this, so a fixture has to stay where it was built.
    CenterFixture() {
        auto fake = std::make_unique<FakeProbes>(answers);
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        probes = fake.get();
        center = std::make_unique<PermissionCenter>(
            defaults, std::move(fake),
            PermissionSinks{.toast = [this](const QString& m) { toasts.push_back(m); },
                            .relaunch = [this] { ++relaunches; },
                            .now = [this] { return clockNow; },
                            .scheduler = clock.scheduler()});
    }
};

TEST(PermissionCenter, ProbesMapToStatesByTheAskedRule) {
    ensureApp();
    CenterFixture f;
    (*f.answers)[Permission::fullDisk] = {Sensed::yes, {}};
    (*f.answers)[Permission::camera] = {Sensed::refused, QStringLiteral("Camera is closed.")};
    // New answers do not show in the states until the centre probes again. Of the nine states only
    // full disk access is a yes, and a refusal does not count as granted, hence a count of 1.
    f.center->refresh();
    EXPECT_EQ(f.center->states().size(), 9u);
    EXPECT_EQ(f.center->state(Permission::fullDisk), PermissionState::granted);
    EXPECT_EQ(f.center->state(Permission::camera), PermissionState::denied);
    EXPECT_EQ(f.center->grantedCount(), 1);

    // A yes-or-no capability that was asked for and is still missing is "denied"; one whose
    // probe tells more (calendars) stays "not set".
    struct Case {
        // One request and what has to follow it: the state afterwards, and whether the permission
        // joins those that wait for a relaunch.
        Permission permission;
        PermissionState afterRequest;
        bool pending;
    };
    const Case cases[] = {
        {Permission::accessibility, PermissionState::denied, false},
        {Permission::screenRecording, PermissionState::denied, true},
        {Permission::inputMonitoring, PermissionState::denied, true},
        {Permission::automation, PermissionState::denied, false},
        {Permission::calendars, PermissionState::notAsked, false},
        {Permission::speech, PermissionState::notAsked, false},
    };
    // All rounds run on one centre. The toasts are cleared each time so that exactly one can be
    // expected, while the pending set keeps growing and holds screen recording and input
    // monitoring at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.permission)));
        // The probe has no yes for it before or after the request; what turns this into "denied"
        // for some of the cases is the remembered fact that it was asked for.
        EXPECT_EQ(f.center->state(c.permission), PermissionState::notAsked);
        f.toasts.clear();
        f.center->request(c.permission);
        EXPECT_EQ(f.center->state(c.permission), c.afterRequest);
        EXPECT_TRUE(f.center->asked(c.permission));
        EXPECT_EQ(f.center->pendingRelaunch().count(c.permission) > 0, c.pending);
        // The user learns what is missing, in the probe's own sentence.
        ASSERT_EQ(f.toasts.size(), 1u);
        EXPECT_EQ(f.toasts[0], FakeProbes::missingFor(c.permission));
    }
    // Each request stamps the settings with the injected time, which the next start reads to
    // decide whether to reopen the Permissions window.
    EXPECT_EQ(*f.defaults.value(PermissionCenter::askedAtKey)->number(), f.clockNow);

    // Granted later: the pending relaunch goes with the next refresh.
    (*f.answers)[Permission::screenRecording] = {Sensed::yes, {}};
    // Screen recording is now a yes and leaves the set; input monitoring is still missing and has
    // to stay in it.
    f.center->refresh();
    EXPECT_EQ(f.center->pendingRelaunch(), std::set<Permission>{Permission::inputMonitoring});
}

TEST(PermissionCenter, ARequestForAGrantedPermissionDoesNothing) {
    ensureApp();
    CenterFixture f;
    (*f.answers)[Permission::accessibility] = {Sensed::yes, {}};
    f.center->refresh();
    f.center->request(Permission::accessibility);
    // Neither the asked mark nor the request time may be written. A stored time would make the
    // next start open the Permissions window although nothing had been asked for.
    EXPECT_FALSE(f.defaults.value("permission.asked.accessibility"));
    EXPECT_FALSE(f.defaults.value(PermissionCenter::askedAtKey));
    EXPECT_TRUE(f.toasts.empty());
}

TEST(PermissionCenter, WatchersShareOneTimerThatStopsWithTheLast) {
    ensureApp();
    CenterFixture f;
    int changes = 0;
    QObject::connect(f.center.get(), &PermissionCenter::changed, [&] { ++changes; });
    // The count has to stop at zero. If it went to -1, the two begins that follow would only bring
    // it to 1, and the first of their ends would stop the timer while one watcher remained.
    f.center->endWatching();  // more ends than begins
    EXPECT_EQ(f.center->watchers(), 0);
    f.center->beginWatching();
    f.center->beginWatching();
    // The second begin must raise the count without scheduling another tick.
    EXPECT_EQ(f.clock.pending.size(), 1u);
    EXPECT_EQ(f.clock.pending[0].first, 1000);
    // A tick probes and then schedules its successor, so one entry is used up and one takes its
    // place.
    f.clock.fire();
    EXPECT_EQ(f.clock.pending.size(), 1u);  // it goes on
    EXPECT_EQ(changes, 0);                  // nothing new, nothing published
    (*f.answers)[Permission::microphone] = {Sensed::yes, {}};
    // One changed answer gives one signal; the count went from 0 to 1 although this was the second
    // tick.
    f.clock.fire();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.center->state(Permission::microphone), PermissionState::granted);
    // One of the two watchers is left, so the tick still has to schedule the next one.
    f.center->endWatching();
    f.clock.fire();
    EXPECT_EQ(f.clock.pending.size(), 1u);
    f.center->endWatching();
    EXPECT_FALSE(f.center->watching());
    // With no watcher left, a tick that still runs must not schedule another.
    f.clock.fire();
    EXPECT_TRUE(f.clock.pending.empty());
    // A later watch starts a new timer, and the old one's tick does not come back.
    f.center->beginWatching();
    EXPECT_EQ(f.clock.pending.size(), 1u);
    f.center->endWatching();
}

// ---- Permissions window

template <typename W = QWidget>
W* named(QWidget* root, const QString& name) {
    // Searches all descendants and gives null when no widget has both the name and the type. Names
    // such as "action" and "badgeLabel" recur in every row, so those lookups have to start from
    // the row and not from the window.
    return root->findChild<W*>(name);
}

// The placeholder tells a label that is absent from one that is there but empty.
QString labelText(QWidget* root, const QString& name) {
    auto* label = named<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

void shot(QWidget* w, const QString& name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    // Run twice because handling the first batch of events, such as a layout, can post more that
    // should be done before the picture is taken.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/%1.png").arg(name));
}

TEST(PermissionsWindow, RowsFollowTheInjectedStates) {
    ensureApp();
    CenterFixture f;
    // Switched on before the window is made, because the "Needed for" lines come from these
    // switches. The expander appears in two rows, accessibility and input monitoring; the window
    // shortcuts in the first alone.
    setOn(f.defaults, Module::expander, true);
    setOn(f.defaults, Module::windowKeys, true);
    (*f.answers)[Permission::screenRecording] = {Sensed::yes, {}};
    (*f.answers)[Permission::automation] = {Sensed::yes, {}};
    (*f.answers)[Permission::fullDisk] = {Sensed::yes, {}};
    (*f.answers)[Permission::camera] = {Sensed::refused, QStringLiteral("Camera is closed.")};
    f.center->refresh();

    PermissionsWindow window(*f.center, f.defaults);
    window.show();
    QWidget* w = window.window();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->size(), QSize(600, 640));
    // Showing the window begins a watch on the centre, and closing it at the end of the test has
    // to give that watch back.
    EXPECT_TRUE(f.center->watching());
    // Screen recording, automation and full disk access are the three; the refused camera is not
    // counted.
    EXPECT_EQ(labelText(w, QStringLiteral("count")), QStringLiteral("3 of 9 allowed"));
    EXPECT_FALSE(named(w, QStringLiteral("reopen")));

    struct Row {
        const char* name;
        const char* badge;
        const char* action;  // empty: the checkmark
        const char* neededFor;
        // Expected for input monitoring while it is missing. Screen recording also waits for a
        // relaunch after a request, but here it is already allowed and its row shows no such note.
        bool takesEffect;
    };
    const Row rows[] = {
        {"accessibility", "Not set", "Allow",
         "Needed for Window shortcuts, Text expander, which you turned on.", false},
        {"screenRecording", "Allowed", "", nullptr, false},
        {"inputMonitoring", "Not set", "Allow", "Needed for Text expander, which you turned on.",
         true},
        {"automation", "Allowed", "", nullptr, false},
        {"calendars", "Not set", "Allow", nullptr, false},
        {"camera", "Off", "Open Settings", nullptr, false},
        {"fullDisk", "Allowed", "", nullptr, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* row = named<PermissionRow>(w, QString::fromLatin1(r.name));
        ASSERT_TRUE(row);
        EXPECT_EQ(labelText(row, QStringLiteral("badgeLabel")), QString::fromUtf8(r.badge));
        auto* action = named<QAbstractButton>(row, QStringLiteral("action"));
        // Tests the first character: an empty string stands for a row that is allowed, which has
        // the checkmark in place of a button.
        if (*r.action) {
            ASSERT_TRUE(action);
            EXPECT_EQ(action->text(), QString::fromUtf8(r.action));
        } else {
            EXPECT_FALSE(action);
            EXPECT_TRUE(named(row, QStringLiteral("allowed")));
        }
        EXPECT_EQ(labelText(row, QStringLiteral("neededFor")),
                  r.neededFor ? QString::fromUtf8(r.neededFor) : QStringLiteral("<none>"));
        EXPECT_EQ(named(row, QStringLiteral("takesEffect")) != nullptr, r.takesEffect);
    }
    shot(w, QStringLiteral("permissions-light"));
    // A request that waits for a restart offers one.
    f.center->request(Permission::inputMonitoring);
    // Lets the window catch up with the centre before it is searched. The row is looked up again
    // by name, so the check holds even if the window has built new rows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(named(w, QStringLiteral("reopen")));
    EXPECT_EQ(labelText(named(w, QStringLiteral("inputMonitoring")), QStringLiteral("badgeLabel")),
              QStringLiteral("Off"));
    {
        // The same states in the dark appearance, in a window made in it.
        design::Palette::setCurrent(design::Appearance::dark);
        // This window watches the centre too. It is destroyed at the end of the block, which has
        // to release its watch, or the centre would still be watching after the first window
        // closes.
        PermissionsWindow dark(*f.center, f.defaults);
        dark.show();
        shot(dark.window(), QStringLiteral("permissions-dark"));
        // The palette is shared by the whole process, so it is put back for the tests that follow.
        design::Palette::setCurrent(design::Appearance::light);
    }

    // "Allow" asks for it through the centre.
    auto* allow =
        named<QAbstractButton>(named(w, QStringLiteral("calendars")), QStringLiteral("action"));
    ASSERT_TRUE(allow);
    // A real click goes through the button's own connection, which a direct call to the centre
    // would leave untested.
    QTest::mouseClick(allow, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.center->asked(Permission::calendars));
    w->close();
    EXPECT_FALSE(f.center->watching());
}

// "Allow" on a capability the computer lacks says what is missing, every time it is pressed.
TEST(PermissionsWindow, AllowWithoutTheDeviceSaysWhatIsMissing) {
    ensureApp();
    CenterFixture f;
    (*f.answers)[Permission::camera] = {Sensed::no,
                                        QStringLiteral("The webcam recorder needs a camera.")};
    f.center->refresh();
    PermissionsWindow window(*f.center, f.defaults);
    window.show();
    QWidget* w = window.window();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        // Cleared before each press, so the comparison below proves one toast per press and not
        // one left from the first.
        f.toasts.clear();
        auto* allow =
            named<QAbstractButton>(named(w, QStringLiteral("camera")), QStringLiteral("action"));
        ASSERT_TRUE(allow);
        QTest::mouseClick(allow, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.toasts,
                  std::vector<QString>{QStringLiteral("The webcam recorder needs a camera.")});
    }
    w->close();
}

// ---- The program's start

struct AppFixture {
    // The order matters: the variable has to point at the scratch directory before any default
    // Defaults or the delegate is made, and the delegate is destroyed before the environment is
    // restored.
    ScratchDir config;
    ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    std::shared_ptr<ProbeAnswers> answers = std::make_shared<ProbeAnswers>();
    std::unique_ptr<AppDelegate> delegate;

    explicit AppFixture(bool onboarded) {
        ensureApp();
        // Written through a temporary Defaults into the file the delegate will read, so it must
        // come before the delegate is made. Without it the start counts as the first one and shows
        // the tour.
        if (onboarded) Defaults().set("onboarded", Json(true));
        delegate = std::make_unique<AppDelegate>();
        // Set before launch, so that the start works with the fake answers and not with the state
        // of the computer running the test.
        delegate->setPermissionProbes(std::make_unique<FakeProbes>(answers));
        // Stops short of finishLaunching, which each test calls itself after storing what that
        // start should find.
        delegate->launch();
    }
    // Both the controller and its widget may be missing when nothing has opened the window yet,
    // and that counts as not shown.
    bool permissionsShown() const {
        if (!delegate->permissionsWindow()) return false;
        auto* w = delegate->permissionsWindow()->window();
        return w && w->isVisible();
    }
};

TEST(Launch, ARecentPermissionRequestReopensThePermissionsWindow) {
    struct Case {
        double age;
        bool reopens;
    };
    // The limit is 600 seconds, exclusive: 599 reopens, 600 does not. An age of -3600 is a time
    // one hour ahead, as after the clock was set back, and it still counts as recent.
    for (const Case c : {Case{599, true}, Case{600, false}, Case{-3600, true}}) {
        SCOPED_TRACE(c.age);
        AppFixture app(true);
        app.delegate->defaults().set(PermissionCenter::askedAtKey, Json(now() - c.age));
        app.delegate->finishLaunching({});
        EXPECT_EQ(app.permissionsShown(), c.reopens);
        EXPECT_FALSE(app.delegate->onboardingWindow());
        // Read back through a new Defaults, so it is the stored file that counts. The time is
        // removed even when it was too old to reopen the window, and one request therefore affects
        // one start.
        EXPECT_FALSE(Defaults().value(PermissionCenter::askedAtKey));
    }
    // The tour at the first start wins over a recent request.
    AppFixture fresh(false);
    fresh.delegate->defaults().set(PermissionCenter::askedAtKey, Json(now()));
    fresh.delegate->finishLaunching({});
    ASSERT_TRUE(fresh.delegate->onboardingWindow());
    EXPECT_TRUE(fresh.delegate->onboardingWindow()->isVisible());
    EXPECT_FALSE(fresh.permissionsShown());
    EXPECT_FALSE(Defaults().value(PermissionCenter::askedAtKey));
}

TEST(Launch, PermissionsFlagAndTrayRowsOpenTheirWindows) {
    AppFixture app(true);
    app.delegate->finishLaunching({QStringLiteral("--permissions")});
    EXPECT_TRUE(app.permissionsShown());
    EXPECT_FALSE(app.delegate->onboardingWindow());
    // Closed so that the later check can succeed only if the tray row opens the window again.
    app.delegate->permissionsWindow()->window()->close();

    QMenu* menu = app.delegate->statusMenu();
    // Emitted by hand because the menu is never popped up here; whatever prepares its rows on
    // opening runs as it would for a user.
    emit menu->aboutToShow();
    QMenu* settings = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == QStringLiteral("Settings")) settings = a->menu();
    ASSERT_TRUE(settings);
    QStringList rows;
    for (QAction* a : settings->actions())
        if (!a->isSeparator()) rows << a->text();
    EXPECT_TRUE(rows.contains(QStringLiteral("Permissions\u2026")))
        << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Show welcome tour\u2026")));
    for (QAction* a : settings->actions()) {
        if (a->text() == QStringLiteral("Permissions\u2026")) a->trigger();
    }
    EXPECT_TRUE(app.permissionsShown());
    // The tour opens by its action name even though this configuration is marked as onboarded.
    EXPECT_TRUE(app.delegate->perform("openOnboarding"));
    ASSERT_TRUE(app.delegate->onboardingWindow());
    EXPECT_TRUE(app.delegate->onboardingWindow()->isVisible());
}

TEST(Modules, ApplyingRunsEachModulesHookAndTheBrowserOnlyOnChange) {
    AppFixture app(true);
    std::vector<std::string> calls;
    for (Module m : allModules()) {
        // The hooks outlive this round of the loop, so they take their own copy of the name; the
        // call list is shared by reference.
        const std::string name(rawValue(m));
        app.delegate->setModuleHooks(
            m, [&calls, name] { calls.push_back("start " + name); },
            [&calls, name] { calls.push_back("stop " + name); });
    }
    // Applying is not limited to changes: modules that are off get their stop hook each time. The
    // browser router is the exception and is left out unless its switch has changed.
    app.delegate->applyModules();
    // A fresh installation: every module off, and the browser role left alone.
    EXPECT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls.front(), "stop clipboard");
    calls.clear();
    // A toggle stores the new switch and then applies all modules, so the expected call is
    // searched for among the others.
    EXPECT_TRUE(app.delegate->toggleModule("expander"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "start expander"), calls.end());
    EXPECT_TRUE(isOn(Defaults(), Module::expander));
    calls.clear();
    EXPECT_TRUE(app.delegate->toggleModule("browserRouter"));
    // The browser router is handled after the others, so its start is the last call. In the next
    // run, without a change, the last call is the one for folder actions.
    EXPECT_EQ(calls.back(), "start browserRouter");
    calls.clear();
    app.delegate->applyModules();
    EXPECT_EQ(calls.back(), "stop folderActions") << "no second ask for the browser role";
    // Module names have to match exactly, including case; an unknown one returns false.
    EXPECT_FALSE(app.delegate->toggleModule("Expander"));
    EXPECT_FALSE(app.delegate->toggleModule("nothing"));
}

// No desktop lets a program hide other programs' tray icons: the tray menu's switch says so once
// on each try and goes back off, in the stored switches and in the menu.
TEST(Modules, TheTrayIconHiderIsRefusedAndItsSwitchGoesBackOff) {
    AppFixture app(true);
    app.delegate->finishLaunching({});
    // Finds the row anew on each call, after announcing the menu as about to show, so that the
    // check mark read is the current one and no old action pointer is kept. Null when the row is
    // not there.
    const auto row = [&]() -> QAction* {
        QMenu* menu = app.delegate->statusMenu();
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("Settings"))
                for (QAction* r : a->menu()->actions())
                    if (r->text() == QStringLiteral("Hide tray icons")) return r;
        return nullptr;
    };
    ASSERT_TRUE(row());
    EXPECT_FALSE(row()->isChecked());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Replaces the previous message. Otherwise the second attempt would pass on the text left
        // by the first.
        Toast::show(QStringLiteral("before"));
        row()->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(Toast::message(), QStringLiteral("Hiding other programs\u2019 tray icons "
                                                   "isn\u2019t possible on this desktop."))
            << attempt;
        EXPECT_FALSE(isOn(Defaults(), Module::menuBarHider)) << attempt;
        ASSERT_TRUE(row());
        EXPECT_FALSE(row()->isChecked()) << attempt;
        // Applying the switches again says nothing more.
        Toast::show(QStringLiteral("after"));
        app.delegate->applyModules();
        EXPECT_EQ(Toast::message(), QStringLiteral("after")) << attempt;
    }
}

TEST(Modules, TheBrowserSwitchOnAtLaunchIsNotAppliedAgain) {
    // AppFixture launches in its constructor, which is too early here: the switch has to be stored
    // before the delegate reads it.
    ScratchDir config;
    ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    ensureApp();
    Defaults stored;
    setOn(stored, Module::browserRouter, true);
    AppDelegate delegate;
    delegate.setPermissionProbes(std::make_unique<FakeProbes>(std::make_shared<ProbeAnswers>()));
    delegate.launch();
    // The state found at launch is what later applies are compared with. On then and on now is no
    // change, so neither hook may run; both count into the same variable to show that.
    EXPECT_TRUE(delegate.routerWasOn());
    int asked = 0;
    delegate.setModuleHooks(
        Module::browserRouter, [&] { ++asked; }, [&] { ++asked; });
    delegate.applyModules();
    EXPECT_EQ(asked, 0);
}

TEST(Modules, NamesAndFlags) {
    EXPECT_EQ(moduleNamed("folderActions"), Module::folderActions);
    EXPECT_FALSE(moduleNamed("FolderActions"));
    EXPECT_EQ(moduleKey(Module::cpuMeter), "module.cpuMeter");
    // The hider goes by the tray menu's name for it everywhere.
    EXPECT_EQ(moduleTitle(Module::menuBarHider), QStringLiteral("Hide tray icons"));
    ScratchDir dir;
    Defaults d(dir / "d.json");
    // A string under the right key, which must be read as off.
    d.set("module.clipboard", Json("yes"));
    EXPECT_FALSE(isOn(d, Module::clipboard));  // only a flag counts
    setOn(d, Module::clipboard, true);
    // A second Defaults on the same path shows that setOn has written the file and not just
    // changed the object in memory.
    EXPECT_TRUE(isOn(Defaults(dir / "d.json"), Module::clipboard));
}

TEST(Links, PermissionsFlagAndTheTourStepAreNoOpenedItems) {
    ensureApp();
    // Records which entry point was called and drops the arguments, which is enough to tell an
    // opened item from none.
    struct Opener : ToolboxOpener {
        std::vector<std::string> calls;
        void show() override { calls.push_back("show"); }
        void open(const std::string&, const std::optional<std::string>&,
                  const std::vector<Path>&) override {
            calls.push_back("open");
        }
        void showDrop(const std::vector<Path>&) override { calls.push_back("drop"); }
        void prepareText(const std::string&) override { calls.push_back("text"); }
    } opener;
    int permissions = 0;
    Links links(LinkSinks{.toolbox = &opener, .showPermissions = [&] { ++permissions; }});
    // "finish" belongs to the flag before it and must not be taken for a file to open, while the
    // permissions flag calls its sink once.
    links.handleArguments({QStringLiteral("--onboarding"), QStringLiteral("finish"),
                           QStringLiteral("--permissions")});
    EXPECT_EQ(permissions, 1);
    EXPECT_TRUE(opener.calls.empty());
    // After the flag, anything but a step name is opened as usual.
    links.handleArguments({QStringLiteral("--onboarding"), QStringLiteral("/tmp/notes.txt")});
    // The path went through showDrop, once, and left no other call.
    EXPECT_EQ(opener.calls, std::vector<std::string>{"drop"});
}

// Before a relaunch the running program stops answering, so the new start waits for the lock
// instead of handing its start over to the instance that is quitting.
TEST(Relaunch, StoppingToListenLeavesNoSocketToHandOverTo) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    SingleInstance running;
    // The lock is claimed before listening, and its path is derived from that of the socket, so
    // both starts in this test compete for the same one.
    ASSERT_EQ(running.claim(SingleInstance::lockPath(socket)), SingleInstance::Claim::owner);
    ASSERT_TRUE(running.listen(socket));
    // Gives up the socket but keeps the lock, and the checks below depend on both halves.
    running.stopListening();
    EXPECT_FALSE(std::filesystem::exists(socket));
    // With no socket to connect to, the hand-over reports failure, so the new start knows its
    // arguments were not taken.
    EXPECT_FALSE(SingleInstance::handOff(socket, {"--toolbox"}));
    SingleInstance second;
    // The first instance still holds the lock, so the second is told that one is running until the
    // first has gone.
    EXPECT_EQ(second.claim(SingleInstance::lockPath(socket)), SingleInstance::Claim::running);
}

}  // namespace
}  // namespace quorvant::app
