#include "app/AppDelegate.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/BuildInfo.hpp"
#include "app/DBusSession.hpp"
#include "app/LoginItem.hpp"
#include "app/OnMain.hpp"
#include "app/PanelColors.hpp"
#include "app/Present.hpp"
#include "app/RunThread.hpp"
#include "app/ScreenOverlay.hpp"
#include "app/TimerNotice.hpp"
#include "app/Toast.hpp"
#include "app/TrayMeter.hpp"
#include "app/automation/AutomationWindow.hpp"
#include "app/automation/Expander.hpp"
#include "app/automation/FolderActions.hpp"
#include "app/automation/ScrollReverser.hpp"
#include "app/browser/BrowserRouter.hpp"
#include "app/clipboard/ClipboardPanelController.hpp"
#include "app/design/Brand.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/links/LaunchWindows.hpp"
#include "app/links/Links.hpp"
#include "app/links/RequestRunner.hpp"
#include "app/links/ServicesBus.hpp"
#include "app/links/ToolboxOpener.hpp"
#include "app/onboarding/OnboardingView.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/permissions/PermissionCenter.hpp"
#include "app/permissions/PermissionsWindow.hpp"
#include "app/permissions/Relaunch.hpp"
#include "app/permissions/SystemProbes.hpp"
#include "app/shelf/ShelfController.hpp"
#include "app/shelf/SystemDrag.hpp"
#include "app/toolbox/ToolboxWindow.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "app/toolpage/ToolboxModel.hpp"
#include "app/windows/WindowKit.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/store/Defaults.hpp"
#include "platform/browsers/Browsers.hpp"
#include "platform/hotkeys/HotKey.hpp"
#include "platform/input/Input.hpp"
#include "platform/screen/Screen.hpp"
#include "platform/windows/ActiveWindow.hpp"
#include "platform/windows/FrontWindow.hpp"
#include "tools/clipboard/SharedClipboard.hpp"
#include "tools/computer/Caffeine.hpp"
#include "tools/computer/ScreenCaptureTool.hpp"
#include "tools/computer/Timers.hpp"
#include "tools/computer/WindowTool.hpp"

namespace quorvant::app {

namespace {

// Opens a window the bridge names, with what its row says it is handed.
void openBridged(AppDelegate& delegate, const links::LaunchWindow& row, const std::string& mode,
                 const std::vector<Path>& files) {
    if (row.module.empty()) {
        delegate.shelf().model().add(files);
        delegate.shelf().show();
        return;
    }
    const std::string module(row.module);
    switch (row.handed) {
        case links::Handed::nothing:
            WindowModules::shared().open(module, row.opens);
            return;
        case links::Handed::firstFile: {
            const std::vector<Path> first(files.begin(), files.begin() + (files.empty() ? 0 : 1));
            WindowModules::shared().open(module, row.opens, {}, first);
            return;
        }
        case links::Handed::mode:
            WindowModules::shared().open(module, row.opens, QString::fromStdString(mode));
            return;
        case links::Handed::files:
            WindowModules::shared().open(module, row.opens, {}, files);
            return;
    }
}

// Links, launch arguments and hand-offs reach the toolbox window through this.
class WindowToolbox : public ToolboxOpener {
  public:
    WindowToolbox(AppDelegate& app, ToolboxModel& model) : app_(app), model_(model) {}
    void show() override { app_.showToolbox(); }
    void open(const std::string& tool, const std::optional<std::string>& input,
              const std::vector<Path>& files) override {
        // "case.upper" names the tool; the mode the user last chose stays.
        const Tool* found =
            tool.empty() ? nullptr : ToolRegistry::tool(tool.substr(0, tool.find('.')));
        if (input) model_.setInput(QString::fromStdString(*input));
        if (found) {
            model_.open(*found);
            if (!files.empty()) model_.setFiles(files);
        } else if (!files.empty()) {
            model_.setDropped(files);
        }
        app_.showToolbox();
    }
    void showDrop(const std::vector<Path>& files) override {
        model_.setDropped(files);
        app_.showToolbox();
    }
    void prepareText(const std::string& input) override {
        model_.setInput(QString::fromStdString(input));
        model_.setToolID(std::nullopt);
    }

  private:
    AppDelegate& app_;
    ToolboxModel& model_;
};

}  // namespace

namespace {

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The program's own login entry for the tour's "Open at login".
LoginSwitch loginEntry() {
    return {.isEnabled = [] { return LoginItem::isEnabled(); },
            .set =
                [](bool on) {
                    if (!on) {
                        LoginItem::disable();
                        return;
                    }
                    std::error_code ec;
                    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
                    if (!ec) LoginItem::enable(exe);
                }};
}

}  // namespace

AppDelegate::AppDelegate()
    : menu_(std::make_unique<QMenu>()), defaults_(std::make_shared<Defaults>()) {
    actions_["terminate"] = [] {
        // Every window with unsaved work asks first; kept open, the program stays. A second Quit
        // while the first waits ends the program at once: the window processes are left to ask
        // on their own, and each ends once its windows have gone.
        static bool asking = false;
        if (asking) {
            WindowModules::shared().letGo();
            QCoreApplication::quit();
            return;
        }
        asking = true;
        WindowModules::shared().closeAsking([](bool allClosed) {
            asking = false;
            if (allClosed) QCoreApplication::quit();
        });
    };
    actions_["toggleLogin"] = [this] { toggleLogin(); };
    for (Module m : allModules()) {
        const std::string name(rawValue(m));
        actions_["toggleModule." + name] = [this, name] { toggleModule(name); };
    }
    actions_["openScanner"] = [] { WindowModules::shared().open(kAppScannerModule, "scanner"); };
    actions_["openRecorder"] = [] { WindowModules::shared().open(kAppRecorderModule, "recorder"); };
    lendToWindows();
    setUpComputerActions();
}

Caffeine& AppDelegate::keepAwake() const {
    return caffeine_ ? *caffeine_ : Caffeine::shared();
}

void AppDelegate::setUpComputerActions() {
    // Display sleep is never allowed from the menu: keeping awake is for watching the screen.
    // Without a power manager to ask, the row stays off and the notice says why.
    const auto sayRefusal = [](const std::optional<std::string>& refused) {
        if (refused) Toast::show(QString::fromStdString(*refused));
    };
    actions_["toggleAwake"] = [this, sayRefusal] {
        if (keepAwake().isOn())
            keepAwake().stop();
        else
            sayRefusal(keepAwake().start(std::nullopt, false));
    };
    for (long long minutes : {0, 30, 60, 120, 300})
        actions_["awakeFor." + std::to_string(minutes)] = [this, minutes, sayRefusal] {
            sayRefusal(keepAwake().start(minutes ? std::optional<long long>(minutes) : std::nullopt,
                                         false));
        };
    for (int minutes : {5, 10, 15, 30, 60})
        actions_["startTimer." + std::to_string(minutes)] = [minutes] {
            Timers::shared().start(minutes * 60.0, std::to_string(minutes) + "-minute timer");
        };
    actions_["startTimer.-1"] = [] { Timers::shared().start(Timers::kFocus, "Focus", 1); };
    actions_["startTimer.-2"] = [this] {
        Timers::shared().cancelAll();
        Timers::shared().setStopwatchStart(std::nullopt);
        if (trayMeter_) trayMeter_->timersChanged();
    };
    actions_["startTimer.-3"] = [this] {
        Timers& timers = Timers::shared();
        timers.setStopwatchStart(timers.stopwatchStart() ? std::nullopt
                                                         : std::optional<double>(timers.now()));
        if (trayMeter_) trayMeter_->timersChanged();
    };
    actions_["screenOCR"] = [this] { runScreenAction("ocr"); };
    actions_["pickColor"] = [this] { runScreenAction("color"); };
    // Without an X11 display, or refused by it, nothing happens, as with a key that does nothing.
    actions_["screenOff"] = [] { (void)screen::displayOff(); };
}

void AppDelegate::runScreenAction(const std::string& mode) {
    // Quitting stops the selection, which closes its overlay.
    auto capture = [](const std::string& m, std::stop_token stop) -> std::optional<std::string> {
        ToolContext context;
        context.stop = std::move(stop);
        const ToolResult result =
            ScreenCaptureTool().perform(ToolInput::makeNone(), m, Params{}, context);
        if (result.kind() != ToolResult::Kind::text || result.isPrompt()) return std::nullopt;
        return result.text();
    };
    QPointer<AppDelegate> self(this);
    // The area selection and the reading wait on the user and the text reader: off this thread.
    RunThread::background([self, hook = screenAction, capture, mode](std::stop_token stop) {
        std::optional<std::string> text;
        try {
            text = hook ? hook(mode) : capture(mode, std::move(stop));
        } catch (...) {
            // Cancelling the selection or the sampler, or a failed read, ends it silently.
        }
        if (!text) return;
        onMain([self, mode, text = QString::fromStdString(*text)] {
            if (!self) return;
            QGuiApplication::clipboard()->setText(text);
            Toast::show(mode == "color"
                            ? QStringLiteral("Copied ") + text
                            : QStringLiteral("Copied %1 characters").arg(text.toUcs4().size()));
        });
    });
}

// What the window modules may ask of the program: its notice, where the tray icon is, and a
// selection on its own screen overlay.
void AppDelegate::lendToWindows() {
    quorvant_window_host_t host{};
    host.context = this;
    host.toast = [](void*, const char* message) { Toast::show(QString::fromUtf8(message)); };
    host.tray_geometry = [](void* context, int frame[4]) {
        const QSystemTrayIcon* tray = static_cast<AppDelegate*>(context)->statusItem_;
        return windowkit::trayFrame(tray ? tray->geometry() : QRect(), frame);
    };
    host.grab_screen = [](void*, void (*withFile)(void*, const char*), void* argument) {
        return grabScreenArea(withFile, argument);
    };
    WindowModules::shared().setHost(host);
}

void* AppDelegate::window(const std::string& module, const char* name) const {
    return WindowModules::shared().find(module, name);
}

AppDelegate::~AppDelegate() {
    // The modules' windows call into the program's parts: they go first.
    WindowModules::shared().closeAll();
    AppBridge::setOpen({});
    windows::onOtherApp({});
    ScreenGrab::setPicker({});
    Timers::shared().setOnChange({});
    Timers::shared().setNotifier({});
    // Before the links and the runner it calls into.
    delete services_;
    shelf_.reset();
    clipboardKey_.reset();
    // The windows show the centre's state: they go before it.
    onboardingWindow_.reset();
    permissionsWindow_.reset();
}

void AppDelegate::setPermissionProbes(std::unique_ptr<PermissionProbes> probes) {
    probes_ = std::move(probes);
}

void AppDelegate::setUpPermissions() {
    actions_["openPermissions"] = [this] { showPermissions(); };
    actions_["openOnboarding"] = [this] { showOnboarding(); };
}

// Made on first use: a start that shows neither window never probes anything.
PermissionCenter& AppDelegate::permissionCenter() {
    if (!permissionCenter_) {
        if (!probes_) probes_ = systemProbes();
        permissionCenter_ = std::make_unique<PermissionCenter>(
            *defaults_, std::move(probes_),
            PermissionSinks{.toast = [](const QString& message) { Toast::show(message); },
                            .relaunch = [this] { relaunch(); },
                            .now = {},
                            .scheduler = {}});
    }
    return *permissionCenter_;
}

void AppDelegate::relaunch() {
    if (beforeRelaunch) beforeRelaunch();
    relaunchProgram();
    QCoreApplication::quit();
}

void AppDelegate::showPermissions() {
    if (!permissionsWindow_)
        permissionsWindow_ = std::make_unique<PermissionsWindow>(permissionCenter(), *defaults_);
    permissionsWindow_->show();
}

void AppDelegate::showOnboarding(const QStringList& arguments) {
    if (onboardingWindow_ && onboardingWindow_->isVisible()) {
        // Open already: a step named in the arguments is where it goes now.
        const int at = static_cast<int>(arguments.indexOf(QStringLiteral("--onboarding")));
        if (at >= 0 && at + 1 < arguments.size()) {
            if (const auto named = stepNamed(arguments[at + 1])) {
                OnboardingModel& model = onboardingWindow_->view()->model();
                model.go(static_cast<int>(*named) - static_cast<int>(model.step()));
            }
        }
        bringToFront(*onboardingWindow_);
        return;
    }
    const Step first = OnboardingModel::firstStep(arguments, *defaults_);
    auto model = std::make_unique<OnboardingModel>(
        *defaults_, permissionCenter(), loginEntry(), first, [this] {
            defaults_->set(OnboardingModel::onboardedKey, Json(true));
            applyModules();
            if (onboardingWindow_) onboardingWindow_->close();
            showToolbox();
        });
    // A new tour replaces the closed one, which starts again from the stored state.
    onboardingWindow_ = std::make_unique<OnboardingWindow>(std::move(model));
    onboardingWindow_->view()->setReduceMotion(palette_ && palette_->reduceMotion());
    followReduceMotion();
    // Closing it half-way ends the automatic showing; the choices wait for the next opening.
    onboardingWindow_->onClose = [this] {
        onMain([this] {
            defaults_->set(OnboardingModel::onboardedKey, Json(true));
            showToolbox();
        });
    };
    bringToFront(*onboardingWindow_);
}

void AppDelegate::setModuleHooks(Module module, std::function<void()> start,
                                 std::function<void()> stop) {
    moduleHooks_[module] = {std::move(start), std::move(stop)};
}

void AppDelegate::applyModules() {
    // Read as stored now: another window or process may have switched one since.
    const Defaults stored(defaults_->file());
    static const Module order[] = {
        Module::clipboard, Module::cpuMeter,      Module::shelfShake,   Module::windowKeys,
        Module::expander,  Module::reverseScroll, Module::menuBarHider, Module::folderActions};
    for (Module m : order) {
        auto it = moduleHooks_.find(m);
        if (it == moduleHooks_.end()) continue;
        const auto& hook = isOn(stored, m) ? it->second.start : it->second.stop;
        if (hook) hook();
    }
    // Becoming the default browser asks the desktop: only a change of the switch does that.
    const bool router = isOn(stored, Module::browserRouter);
    if (router != routerWasOn()) {
        routerWasOn_ = router;
        auto it = moduleHooks_.find(Module::browserRouter);
        if (it != moduleHooks_.end()) {
            const auto& hook = router ? it->second.start : it->second.stop;
            if (hook) hook();
        }
    }
}

bool AppDelegate::toggleModule(const std::string& name) {
    const auto module = moduleNamed(name);
    if (!module) return false;
    setOn(*defaults_, *module, !isOn(*defaults_, *module));
    applyModules();
    return true;
}

void AppDelegate::finishLaunching(const QStringList& arguments) {
    handleArguments(arguments);
    const auto onboarded = defaults_->value(OnboardingModel::onboardedKey);
    const bool done = onboarded && onboarded->boolean() && *onboarded->boolean();
    if (!done || arguments.contains(QStringLiteral("--onboarding"))) {
        showOnboarding(arguments);
    } else if (const auto askedAt = defaults_->value(PermissionCenter::askedAtKey);
               askedAt && askedAt->number() && secondsNow() - *askedAt->number() < 600) {
        // Back in the window the user asked from, e.g. after reopening for a new permission.
        showPermissions();
    }
    defaults_->remove(PermissionCenter::askedAtKey);
    launched_ = true;
}

// The open windows follow changes of the desktop's reduce-motion setting as the palette reads
// them, the open tool page included.
void AppDelegate::followReduceMotion() {
    if (!palette_) return;
    palette_->onReduceMotionChanged = [this](bool reduce) {
        if (toolboxWindow_) toolboxWindow_->view()->setReduceMotion(reduce);
        if (onboardingWindow_) onboardingWindow_->view()->setReduceMotion(reduce);
    };
}

void AppDelegate::showToolbox() {
    if (!toolboxWindow_) {
        // Tool pages follow the desktop's reduce-motion setting as the palette last read it.
        ToolPageOptions options;
        options.reduceMotion = palette_ && palette_->reduceMotion();
        toolboxWindow_ = std::make_unique<ToolboxWindow>(*toolboxModel_, std::move(options));
        followReduceMotion();
    }
    toolboxWindow_->present();
}

void AppDelegate::launch() {
    toolboxModel_ = std::make_unique<ToolboxModel>(defaults_);
    actions_["openToolbox"] = [this] { showToolbox(); };
    setUpPermissions();
    setUpStatusItem();
    setUpPalette();
    // Snapping and pasting act on the program the user was in before ours.
    activeWindow_ = windows::ActiveWindowWatch::start();
    // The window tool runs in the toolbox or palette, which are in front by then: it moves the
    // window of the program used before ours.
    windows::onOtherApp([](int pid) { WindowTool::setLastOtherApp(pid); });
    if (const std::optional<int> other = windows::lastOtherApp())
        WindowTool::setLastOtherApp(other);
    setUpLinks();
    setUpClipboard();
    setUpAutomation();
    setUpWindowKeys();
    setUpAnnotate();
    setUpPdfEditor();
    setUpShelf();
    setUpCalendar();
    // Every window the bridge names opens as its row says (links/LaunchWindows.hpp); one without
    // a row is refused. Tools ask from their worker thread: the windows open on the GUI thread.
    AppBridge::setOpen([self = QPointer<AppDelegate>(this)](AppBridge::Window window,
                                                            const std::string& mode,
                                                            const std::vector<Path>& files) {
        const links::LaunchWindow* row = links::launchWindow(window);
        if (!row || !self) return false;
        auto open = [self, row, mode, files] {
            if (self) openBridged(*self, *row, mode, files);
        };
        if (row->afterReturn)
            QTimer::singleShot(0, self.data(), open);
        else
            onMain(open);
        return true;
    });
    // The browser switch as it was at launch, so this first application never asks the desktop.
    routerWasOn_ = isOn(*defaults_, Module::browserRouter);
    applyModules();
}

// Control+Alt with these keys (the other platform's key codes) snaps the window of the program
// used before ours to the layout named beside it.
constexpr std::pair<int, const char*> kWindowKeys[] = {
    {123, "left"}, {124, "right"}, {126, "top"},  {125, "bottom"},   {36, "max"},
    {8, "center"}, {32, "tl"},     {34, "tr"},    {38, "bl"},        {40, "br"},
    {2, "third1"}, {3, "third2"},  {5, "third3"}, {14, "twothirds"}, {45, "next"}};

void AppDelegate::setUpWindowKeys() {
    if (moduleHooks_.count(Module::windowKeys)) return;
    setModuleHooks(
        Module::windowKeys,
        [this] {
            if (!windowKeys_.empty()) return;
            for (const auto& [code, layout] : kWindowKeys) {
                const auto combo = hotkeys::fromCarbon(code, 0x1800);
                if (!combo) continue;
                // Moving waits on the window manager's answers: off the GUI thread. A key with
                // no window to move does nothing.
                auto key = hotkeys::HotKey::make(*combo, [layout = std::string(layout)] {
                    RunThread::background([layout](std::stop_token) {
                        try {
                            WindowTool::apply(layout);
                        } catch (...) {
                        }
                    });
                });
                // A combination another program holds is left out; the others still work.
                if (key) windowKeys_.push_back(std::move(key));
            }
        },
        [this] { windowKeys_.clear(); });
}

void AppDelegate::setUpAnnotate() {
    // The area is chosen on our own overlay on X11 (the portal's elsewhere).
    installScreenPicker();
    actions_["captureAnnotate"] = [] {
        WindowModules::shared().open(kAppAnnotateModule, "capture");
    };
}

// "Edit a PDF…" in the tray menu; the tool "pdfedit" and "--pdfedit" open it through its row.
void AppDelegate::setUpPdfEditor() {
    actions_["openPDFEditor"] = [] { WindowModules::shared().open(kAppPdfeditModule, "editor"); };
}

void AppDelegate::setUpPalette() {
    palette_ = std::make_unique<PaletteController>(std::make_shared<SystemClipboard>());
    palette_->model().reveal = revealInFiles;
    // Read at start, as the colour scheme is, so the first hot key never waits on the bus.
    palette_->followDesktopMotion();
    palette_->model().onOpenInToolbox = [this](const Command& command) {
        // Read before closing: the palette's clipboard is what the command gets as input.
        const QString text = palette_->model().clipboard();
        const std::vector<Path> files = palette_->model().clipboardFiles();
        palette_->close();
        toolboxModel_->open(command, text, files);
        showToolbox();
    };
    actions_["openPalette"] = [this] { palette_->show(); };
    if (auto combo = hotkeys::fromCarbon(49, 0x0300))
        paletteKey_ = hotkeys::HotKey::make(*combo, [this] { palette_->toggle(); });
}

void AppDelegate::setUpLinks() {
    if (!toolbox_) toolbox_ = std::make_unique<WindowToolbox>(*this, *toolboxModel_);
    auto clipboard = std::make_shared<SystemClipboard>();
    const auto toast = [](const QString& message) { Toast::show(message); };
    runner_ = std::make_unique<RequestRunner>(RunnerSinks{
        .clipboard = clipboard, .toast = toast, .reveal = revealInFiles, .perform = {}});
    links_ = std::make_unique<Links>(LinkSinks{
        .toolbox = toolbox_.get(),
        .runner = runner_.get(),
        .clipboard = clipboard,
        .showPalette = [this] { palette_->show(); },
        .showPermissions = [this] { showPermissions(); },
        .toast = toast,
        .openWindow =
            [](AppBridge::Window window, const std::string& mode, const std::vector<Path>& files) {
                const auto& open = AppBridge::open();
                return open && open(window, mode, files);
            },
        .showClipboard = [this] { clipboardPanel().show(); },
        .showScanner = [] { WindowModules::shared().open(kAppScannerModule, "scanner"); },
        .showAutomation = [this] { showAutomation(); },
        .openWeb =
            [this](const QString& url) {
                if (router_) router_->open(url);
            }});
    // Other programs open and run through the session bus; without one (or with the name held
    // by another copy of the program) the rest works as before.
    if (sessionBusReachable()) {
        services_ = new ServicesBus(*links_, *runner_, this);
        services_->publish(QDBusConnection::sessionBus());
    }
}

namespace {

bool x11Session() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

ClipboardPanelController& AppDelegate::clipboardPanel() {
    if (clipboard_) return *clipboard_;
    clipboard_ = std::make_unique<ClipboardPanelController>(ClipboardPanelSinks{
        .board = systemPasteboard(),
        .store = &memoryFirstClipboardStore(),
        .frontApp = [] { return windows::frontAppName(); },
        .frontWindow = []() -> std::optional<std::uint32_t> {
            if (auto front = windows::frontWindow()) return front->id;
            return std::nullopt;
        },
        .activate = [](std::uint32_t window) { windows::activate(window); },
        .canPaste = [] { return x11Session() && input::canPost(); },
        // Untagged, as a user's own Ctrl+V: the text expander sees it and starts afresh.
        .postPaste = [] { input::post('v', true, false); },
        .scheduler = {}});
    return *clipboard_;
}

void AppDelegate::setUpClipboard() {
    actions_["openClipboard"] = [this] { clipboardPanel().show(); };
    if (moduleHooks_.count(Module::clipboard)) return;
    setModuleHooks(
        Module::clipboard,
        [this] {
            if (!x11Session()) {
                Toast::show(QStringLiteral("Clipboard history needs an X11 session."));
                return;
            }
            clipboardPanel().monitor().start();
            // The keyring may sit behind an unlock prompt for minutes: the history starts in
            // memory and is joined to the stored one once the key comes.
            unlockSharedClipboard([self = QPointer<AppDelegate>(this)] {
                onMain([self] {
                    if (self && self->clipboard_) self->clipboard_->model().refresh();
                });
            });
            if (!clipboardKey_) {
                if (auto combo = hotkeys::fromCarbon(9, 0x0900))
                    clipboardKey_ =
                        hotkeys::HotKey::make(*combo, [this] { clipboardPanel().toggle(); });
            }
        },
        [this] {
            if (clipboard_) clipboard_->monitor().stop();
            clipboardKey_.reset();
        });
}

void AppDelegate::setUpAutomation() {
    const auto toast = [](const QString& message) { Toast::show(message); };
    expander_ = std::make_unique<Expander>(ExpanderSinks{
        .board = systemPasteboard(),
        .makeTap = [](std::function<void(const input::Event&)> handler) -> std::shared_ptr<void> {
            // The listener's thread hands each event to the GUI thread.
            return input::EventTap::make([handler](const input::Event& event) {
                onMain([handler, event] { handler(event); });
            });
        },
        .post = [](std::uint32_t keysym, bool control) { input::post(keysym, control); },
        .toast = toast,
        .x11 = [] { return x11Session() && input::canPost(); },
        .scheduler = {},
        .now = {},
        .folder = {}});
    folderActions_ = std::make_unique<FolderActions>(
        FolderSinks{.run =
                        [this](headless::Request request) {
                            if (runner_) runner_->run(std::move(request), false, false);
                        },
                    .scheduler = {},
                    .folder = {}});
    if (!moduleHooks_.count(Module::expander))
        setModuleHooks(
            Module::expander, [this] { expander_->start(); }, [this] { expander_->stop(); });
    if (!moduleHooks_.count(Module::folderActions))
        setModuleHooks(
            Module::folderActions, [this] { folderActions_->start(); },
            [this] { folderActions_->stop(); });
    router_ = std::make_unique<BrowserRouter>(RouterSinks{
        .browsers = [] { return browsers::installed("quorvant.desktop"); },
        .launch = [](const std::string& id,
                     const std::string& url) { return browsers::launch(id, url); },
        .setDefault = [](const std::string& id,
                         const std::string& scheme) { return browsers::setDefault(id, scheme); },
        .isOn = [this] { return isOn(Defaults(defaults_->file()), Module::browserRouter); },
        .toast = toast,
        .folder = {},
        .ownId = "quorvant.desktop"});
    if (!moduleHooks_.count(Module::browserRouter))
        setModuleHooks(
            Module::browserRouter, [this] { router_->makeDefault(true); },
            [this] { router_->makeDefault(false); });
    reverser_ = std::make_unique<ScrollReverser>(
        ReverserSinks{.open = [] { return pointers::Session::open(); },
                      .toast = toast,
                      .x11 = [] { return x11Session(); }});
    if (!moduleHooks_.count(Module::reverseScroll))
        setModuleHooks(
            Module::reverseScroll, [this] { reverser_->start(); }, [this] { reverser_->stop(); });
    // No desktop protocol lets a program move or hide other programs' tray icons: the switch is
    // refused, said once, and goes back off so that no menu or window shows it on.
    if (!moduleHooks_.count(Module::menuBarHider)) {
        setModuleHooks(
            Module::menuBarHider,
            [this, toast] {
                setOn(*defaults_, Module::menuBarHider, false);
                toast(QStringLiteral(
                    "Hiding other programs\u2019 tray icons isn\u2019t possible on this desktop."));
            },
            {});
    }
    actions_["openAutomation"] = [this] { showAutomation(); };
}

void AppDelegate::showAutomation() {
    if (!automation_) {
        automation_ = std::make_unique<AutomationWindow>(
            AutomationSinks{.expander = expander_.get(),
                            .folders = folderActions_.get(),
                            .router = router_.get(),
                            .defaults = defaults_.get(),
                            .modulesChanged = [this] { applyModules(); },
                            .openFolder = {},
                            .chooseFolder = {}});
    }
    automation_->show(AutomationTab::snippets);
}

void AppDelegate::setUpShelf() {
    shelf_ = std::make_unique<ShelfController>(
        ShelfSinks{.board = x11Session() ? systemDragBoard() : nullptr,
                   .watchDrags = x11Session() ? watchSystemDrags : nullptr,
                   .now = {}});
    QPointer<AppDelegate> self(this);
    shelf_->model().openInToolbox = [self](const std::vector<Path>& files) {
        if (!self) return;
        self->toolboxModel_->setDropped(files);
        self->showToolbox();
    };
    actions_["openShelf"] = [this] { shelf_->show(); };
    if (!moduleHooks_.count(Module::shelfShake))
        setModuleHooks(
            Module::shelfShake,
            [this] {
                if (!x11Session()) {
                    Toast::show(
                        QStringLiteral("Opening the shelf by shaking needs an X11 session."));
                    return;
                }
                shelf_->enableAutoShow(true);
            },
            [this] { shelf_->enableAutoShow(false); });
}

void AppDelegate::setUpCalendar() {
    actions_["openCalendar"] = [] { WindowModules::shared().open(kAppCalendarModule, "calendar"); };
}

void AppDelegate::setUpStatusItem() {
    statusItem_ = new QSystemTrayIcon(this);
    refreshIcon();
    statusItem_->setToolTip(QStringLiteral("Quorvant"));
    QObject::connect(menu_.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
    menuNeedsUpdate();
    statusItem_->setContextMenu(menu_.get());
    // A plain click opens the same menu, as the only way in.
    QObject::connect(statusItem_, &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
                     });
    statusItem_->show();
    // The tray's own colour can be read only once the tray has taken the icon in, a moment
    // after it was shown; the icon is drawn again then.
    auto* embedding = new QTimer(this);
    embedding->setInterval(200);
    QObject::connect(embedding, &QTimer::timeout, this, [this, embedding, tries = 0]() mutable {
        if (trayIconEmbedded() || ++tries >= 50) {
            embedding->stop();
            embedding->deleteLater();
            if (trayIconEmbedded()) refreshIcon();
        }
    });
    embedding->start();
    setUpTrayMeter();
}

void AppDelegate::setUpTrayMeter() {
    trayMeter_ =
        std::make_unique<TrayMeter>(Timers::shared(), Scheduler{}, [this](const QString& line) {
            liveRow_ = line;
            statusItem_->setToolTip(line.isEmpty() ? QStringLiteral("Quorvant")
                                                   : QStringLiteral("Quorvant \u2014 ") + line);
        });
    if (!moduleHooks_.count(Module::cpuMeter))
        setModuleHooks(
            Module::cpuMeter, [this] { trayMeter_->startMeter(); },
            [this] { trayMeter_->stopMeter(); });
    // Timers change on their own thread; the readout moves to this one.
    QPointer<AppDelegate> self(this);
    Timers::shared().setOnChange([self] {
        onMain([self] {
            if (self && self->trayMeter_) self->trayMeter_->timersChanged();
        });
    });
    // A finished timer's notice, on the timers' own thread: the desktop's, else our own toast.
    Timers::shared().setNotifier([](const std::string& title, const std::string& body) {
        TimerNotice::show(QString::fromStdString(title), QString::fromStdString(body));
    });
    trayMeter_->timersChanged();
}

void AppDelegate::refreshIcon() {
    // The symbol sits on the panel, not on one of our windows: it takes the panel's text colour
    // where the panel says it, else the ink that reads on the tray's own colour, else our
    // appearance's ink; always on a transparent ground.
    auto inkFor = [](design::Appearance appearance) {
        return design::Palette::color(design::Token::gray1000, appearance);
    };
    const design::Appearance ours = design::Palette::current();
    QColor ink = inkFor(ours);
    // A tray whose colour can't be read gets a symbol that reads on either: our ink edged in the
    // other tone.
    std::optional<QColor> edge;
    if (const auto text = panelTextColor()) {
        ink = *text;
    } else if (const auto tray = panelBackgroundColor()) {
        ink =
            inkFor(tray->lightness() > 128 ? design::Appearance::light : design::Appearance::dark);
    } else {
        edge = inkFor(ours == design::Appearance::dark ? design::Appearance::light
                                                       : design::Appearance::dark);
    }
    const auto drawn = [&edge](const QImage& symbol, const QColor& colour) {
        const QImage inked = design::Brand::tinted(symbol, colour);
        if (!edge) return inked;
        const QImage outline = design::Brand::tinted(symbol, *edge);
        QImage out(inked.size(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(inked.devicePixelRatio());
        out.fill(Qt::transparent);
        QPainter p(&out);
        const int step = std::max(1, inked.width() / 22);
        for (int dx = -step; dx <= step; dx += step)
            for (int dy = -step; dy <= step; dy += step)
                if (dx || dy) p.drawImage(QPoint(dx, dy), outline);
        p.drawImage(QPoint(0, 0), inked);
        return out;
    };
    QIcon icon;
    if (auto image = design::Brand::statusImage()) {
        icon = QIcon(QPixmap::fromImage(drawn(*image, ink)));
    } else {
        for (int side : {16, 22, 24, 32, 48}) {
            const QPixmap pm = design::Symbols::render("square.grid.2x2", ink, side);
            if (!pm.isNull()) icon.addPixmap(QPixmap::fromImage(drawn(pm.toImage(), ink)));
        }
    }
    statusItem_->setIcon(icon);
}

std::vector<MenuEntry> AppDelegate::menuEntries() const {
    StatusMenuState state;
    for (const auto& [name, _] : actions_) state.actions.insert(name);
    state.loginEnabled = LoginItem::isEnabled();
    if (!paletteKey_) {
        // Held by another program: nothing to say; no X11 session: say why.
        state.paletteKeyMissing = hotkeys::available() ? QString() : hotkeys::unavailableReason();
    }
    state.liveRow = liveRow_;
    state.awakeOn = keepAwake().isOn();
    Timers& timers = Timers::shared();
    const double now = timers.now();
    for (const auto& item : timers.active())
        state.timers.emplace_back(QString::fromStdString(item.title),
                                  QString::fromStdString(Timers::remaining(item.end, now)));
    state.stopwatchRunning = timers.stopwatchStart().has_value();
    state.clipboardOn = isOn(*defaults_, Module::clipboard);
    for (Module m : allModules())
        if (isOn(*defaults_, m)) state.modulesOn.insert(std::string(rawValue(m)));
    state.versionRow = QStringLiteral("Quorvant ") + QString::fromStdString(BuildInfo::version()) +
                       QStringLiteral(" \u00B7 ") + QString::fromStdString(BuildInfo::label());
    return buildStatusMenu(state);
}

void AppDelegate::menuNeedsUpdate() {
    fillMenu(*menu_, menuEntries(), [this](const MenuEntry& entry) { perform(entry.action); });
}

bool AppDelegate::perform(const std::string& action) {
    auto it = actions_.find(action);
    if (it == actions_.end()) return false;
    it->second();
    return true;
}

void AppDelegate::toggleLogin() {
    try {
        if (LoginItem::isEnabled()) {
            LoginItem::disable();
        } else {
            std::error_code ec;
            const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (ec) throw std::runtime_error("The program\u2019s own path is unknown.");
            LoginItem::enable(exe);
        }
    } catch (const std::exception& e) {
        Toast::show(QStringLiteral("Couldn\u2019t change login item: ") +
                    QString::fromStdString(headless::failureText(e)));
    }
}

void AppDelegate::handleArguments(const QStringList& arguments) {
    // A "--run" among the arguments is kept for the first file tool shown next.
    LaunchRun::arm(arguments);
    if (links_) links_->handleArguments(arguments);
    // At start the tour is the launch's to decide; a later start hands "--onboarding" over here.
    if (launched_ && arguments.contains(QStringLiteral("--onboarding"))) showOnboarding(arguments);
}

}  // namespace quorvant::app
