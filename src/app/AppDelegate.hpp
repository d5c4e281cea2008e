// The desktop program's one long-lived owner: the tray icon and its menu, the menu's actions,
// and the window bridge through which tools ask for a window.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/StatusMenu.hpp"
#include "core/store/Modules.hpp"

class QMenu;
class QSystemTrayIcon;

namespace quorvant {
class Caffeine;
class Defaults;
}  // namespace quorvant

namespace quorvant::hotkeys {
class HotKey;
}

namespace quorvant::windows {
class ActiveWindowWatch;
}

namespace quorvant::app {

class Links;
class OnboardingWindow;
class PermissionCenter;
class PermissionProbes;
class PermissionsWindow;
class PaletteController;
class RequestRunner;
class ServicesBus;
class ToolboxOpener;
class ToolboxModel;
class ToolboxWindow;
class TrayMeter;

class ClipboardPanelController;
class ShelfController;
class Expander;
class FolderActions;
class AutomationWindow;
class BrowserRouter;
class ScrollReverser;

class AppDelegate : public QObject {
  public:
    AppDelegate();
    ~AppDelegate() override;

    // Probes to use instead of this computer's (tests); before launch().
    void setPermissionProbes(std::unique_ptr<PermissionProbes> probes);
    // Makes the tray icon with its menu, the palette, links and the window bridge, then brings
    // the background modules in line with their switches.
    void launch();
    // The rest of the start: the launch arguments, then the welcome tour when it was never
    // finished (or "--onboarding" asks for it), else the Permissions window after a request less
    // than ten minutes old.
    void finishLaunching(const QStringList& arguments);
    // Set by the entry: stops the single-instance socket so a new start does not hand over to
    // this one while it quits.
    std::function<void()> beforeRelaunch;

    // The settings every window of the program shares.
    Defaults& defaults() const { return *defaults_; }

    // Background modules: each module fills in its start and stop when it lands; applying runs
    // them for all nine from the switches as stored now.
    void setModuleHooks(Module module, std::function<void()> start, std::function<void()> stop);
    void applyModules();
    // Flips one module's switch and applies; false for a name that is no module.
    bool toggleModule(const std::string& name);
    // The browser switch as last applied (first read at launch).
    bool routerWasOn() const { return routerWasOn_.value_or(false); }

    // The permission centre, made on first use.
    PermissionCenter& permissionCenter();
    // Made on the first showPermissions().
    PermissionsWindow* permissionsWindow() const { return permissionsWindow_.get(); }
    void showPermissions();
    // The welcome tour, at the step `arguments` name after "--onboarding", else where it was left.
    void showOnboarding(const QStringList& arguments = {});
    OnboardingWindow* onboardingWindow() const { return onboardingWindow_.get(); }

    // The keep-awake controller the menu drives; the process's own unless a test sets another.
    void setKeepAwake(Caffeine* caffeine) { caffeine_ = caffeine; }
    Caffeine& keepAwake() const;
    // Runs the quick screen action "ocr" or "color" off the GUI thread; its text goes to the
    // clipboard with a toast. Tests replace the capture.
    std::function<std::optional<std::string>(const std::string& mode)> screenAction;

    // The menu's rows as they would show now.
    std::vector<MenuEntry> menuEntries() const;
    // The tray menu, rebuilt every time it opens.
    QMenu* statusMenu() const { return menu_.get(); }
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    // Runs the named menu action; false when the program has no such action.
    bool perform(const std::string& action);

    // Launch arguments, and those handed over by a later start of the program.
    void handleArguments(const QStringList& arguments);
    // Links, launch arguments and the hand-offs into the toolbox.
    Links* links() const { return links_.get(); }

    // Redraws the tray icon in the current appearance's ink.
    void refreshIcon();

    // The command palette, made at launch.
    PaletteController* palette() const { return palette_.get(); }
    // Whether the palette's global hot key is registered.
    bool paletteKeyRegistered() const { return paletteKey_ != nullptr; }

    // The toolbox's state, made at launch; its window, made on first use.
    ToolboxModel& toolbox() const { return *toolboxModel_; }
    ToolboxWindow* toolboxWindow() const { return toolboxWindow_.get(); }
    // Makes the toolbox window on first use, then brings it to the front.
    void showToolbox();

    // The clipboard history's panel and monitor, made on first use (the history's key is read
    // from the keyring then).
    ClipboardPanelController& clipboardPanel();
    // The window-snapping keys held while window shortcuts are on.
    std::size_t windowKeyCount() const { return windowKeys_.size(); }
    // The text expander and folder actions, made at launch.
    Expander* expander() const { return expander_.get(); }
    FolderActions* folderActions() const { return folderActions_.get(); }
    // The browser router, made at launch.
    BrowserRouter* browserRouter() const { return router_.get(); }
    // The automation window on its Snippets tab; made on first use.
    void showAutomation();
    AutomationWindow* automationWindow() const { return automation_.get(); }

    // The drag shelf, made at launch.
    ShelfController& shelf() const { return *shelf_; }
    // The heavier windows (the PDF editor, recorder, scanner, calendar and annotation editor)
    // live in modules of their own, loaded when first opened: the handle of the window `name` of
    // `module` once that has made it, else nullptr.
    void* window(const std::string& module, const char* name) const;

  private:
    void setUpAnnotate();
    void setUpClipboard();
    void setUpAutomation();
    void setUpWindowKeys();
    void setUpPdfEditor();
    void setUpShelf();
    void setUpCalendar();
    void lendToWindows();
    void followReduceMotion();
    void setUpStatusItem();
    void setUpTrayMeter();
    void menuNeedsUpdate();
    void toggleLogin();
    void setUpPalette();
    void setUpLinks();
    void setUpPermissions();
    void setUpComputerActions();
    void runScreenAction(const std::string& mode);
    void relaunch();

    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr;
    std::map<std::string, std::function<void()>> actions_;
    std::unique_ptr<PaletteController> palette_;
    std::unique_ptr<hotkeys::HotKey> paletteKey_;
    std::unique_ptr<ToolboxOpener> toolbox_;
    std::unique_ptr<RequestRunner> runner_;
    std::unique_ptr<Links> links_;
    ServicesBus* services_ = nullptr;
    std::unique_ptr<ToolboxModel> toolboxModel_;
    std::unique_ptr<ToolboxWindow> toolboxWindow_;
    std::shared_ptr<Defaults> defaults_;
    struct ModuleHooks {
        std::function<void()> start, stop;
    };
    std::map<Module, ModuleHooks> moduleHooks_;
    std::optional<bool> routerWasOn_;
    std::unique_ptr<PermissionProbes> probes_;
    std::unique_ptr<PermissionCenter> permissionCenter_;
    std::unique_ptr<PermissionsWindow> permissionsWindow_;
    std::unique_ptr<OnboardingWindow> onboardingWindow_;
    bool launched_ = false;
    std::unique_ptr<windows::ActiveWindowWatch> activeWindow_;
    std::unique_ptr<TrayMeter> trayMeter_;
    QString liveRow_;  // the meter and countdown, the tray menu's first row
    std::unique_ptr<ClipboardPanelController> clipboard_;
    std::unique_ptr<hotkeys::HotKey> clipboardKey_;
    std::vector<std::unique_ptr<hotkeys::HotKey>> windowKeys_;
    std::unique_ptr<Expander> expander_;
    std::unique_ptr<FolderActions> folderActions_;
    std::unique_ptr<BrowserRouter> router_;
    std::unique_ptr<ScrollReverser> reverser_;
    std::unique_ptr<AutomationWindow> automation_;
    std::unique_ptr<ShelfController> shelf_;
    Caffeine* caffeine_ = nullptr;
};

}  // namespace quorvant::app
