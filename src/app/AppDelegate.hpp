// The desktop program's one long-lived owner: the tray icon and its menu, the menu's actions,
// and the window bridge through which tools ask for a window.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/StatusMenu.hpp"

class QMenu;
class QSystemTrayIcon;

namespace quorvant::hotkeys {
class HotKey;
}

namespace quorvant::app {

class Links;
class PaletteController;
class RequestRunner;
class ServicesBus;
class ToolboxOpener;
class ToolboxModel;
class ToolboxState;
class ToolboxWindow;

class AppDelegate : public QObject {
  public:
    AppDelegate();
    ~AppDelegate() override;

    // Makes the tray icon with its menu and sets the window bridge.
    void launch();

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
    ToolboxState& toolbox() const { return *toolboxState_; }
    ToolboxWindow* toolboxWindow() const { return toolboxWindow_.get(); }
    // Makes the toolbox window on first use, then brings it to the front.
    void showToolbox();

  private:
    void setUpStatusItem();
    void menuNeedsUpdate();
    void toggleLogin();
    void setUpPalette();
    void setUpLinks();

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
    std::unique_ptr<ToolboxState> toolboxState_;
    std::unique_ptr<ToolboxWindow> toolboxWindow_;
};

}  // namespace quorvant::app
