#include "app/AppDelegate.hpp"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <filesystem>

#include "app/BuildInfo.hpp"
#include "app/DBusSession.hpp"
#include "app/LoginItem.hpp"
#include "app/OnMain.hpp"
#include "app/PanelColors.hpp"
#include "app/Toast.hpp"
#include "app/design/Brand.hpp"
#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/links/Links.hpp"
#include "app/links/RequestRunner.hpp"
#include "app/links/ServicesBus.hpp"
#include "app/links/ToolboxOpener.hpp"
#include "app/palette/PaletteController.hpp"
#include "app/palette/SystemClipboard.hpp"
#include "app/toolbox/ToolboxState.hpp"
#include "app/toolbox/ToolboxWindow.hpp"
#include "app/toolpage/LaunchRun.hpp"
#include "core/bridge/AppBridge.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "platform/hotkeys/HotKey.hpp"

namespace quorvant::app {

namespace {

// Links, launch arguments and hand-offs reach the toolbox window through this.
class WindowToolbox : public ToolboxOpener {
  public:
    WindowToolbox(AppDelegate& app, ToolboxState& state) : app_(app), state_(state) {}
    void show() override { app_.showToolbox(); }
    void open(const std::string& tool, const std::optional<std::string>& input,
              const std::vector<Path>& files) override {
        // "case.upper" names the tool; the mode the user last chose stays.
        const Tool* found =
            tool.empty() ? nullptr : ToolRegistry::tool(tool.substr(0, tool.find('.')));
        if (input) state_.model().setInput(QString::fromStdString(*input));
        if (found) {
            state_.open(*found);
            if (!files.empty()) state_.model().setFiles(files);
        } else if (!files.empty()) {
            state_.setDropped(files);
        }
        app_.showToolbox();
    }
    void showDrop(const std::vector<Path>& files) override {
        state_.setDropped(files);
        app_.showToolbox();
    }
    void prepareText(const std::string& input) override {
        state_.model().setInput(QString::fromStdString(input));
        state_.setToolID(std::nullopt);
    }

  private:
    AppDelegate& app_;
    ToolboxState& state_;
};

}  // namespace

AppDelegate::AppDelegate() : menu_(std::make_unique<QMenu>()) {
    actions_["terminate"] = [] { QCoreApplication::quit(); };
    actions_["toggleLogin"] = [this] { toggleLogin(); };
}

AppDelegate::~AppDelegate() {
    AppBridge::setOpen({});
    // Before the links and the runner it calls into.
    delete services_;
}

void AppDelegate::showToolbox() {
    if (!toolboxWindow_) {
        // Tool pages follow the desktop's reduce-motion setting as the palette last read it.
        ToolPageOptions options;
        options.reduceMotion = palette_ && palette_->reduceMotion();
        toolboxWindow_ = std::make_unique<ToolboxWindow>(*toolboxState_, std::move(options));
        // …and its changes from then on, the open page included.
        if (palette_)
            palette_->onReduceMotionChanged = [this](bool reduce) {
                if (toolboxWindow_) toolboxWindow_->view()->setReduceMotion(reduce);
            };
    }
    toolboxWindow_->present();
}

void AppDelegate::launch() {
    toolboxModel_ = std::make_unique<ToolboxModel>(std::make_shared<Defaults>());
    toolboxState_ = std::make_unique<ToolboxState>(*toolboxModel_);
    actions_["openToolbox"] = [this] { showToolbox(); };
    setUpPalette();
    setUpLinks();
    setUpStatusItem();
    // No window that a tool can ask for is part of the program yet.
    AppBridge::setOpen(
        [](AppBridge::Window, const std::string&, const std::vector<Path>&) { return false; });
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
        toolboxState_->open(command, text, files);
        showToolbox();
    };
    actions_["openPalette"] = [this] { palette_->show(); };
    if (auto combo = hotkeys::fromCarbon(49, 0x0300))
        paletteKey_ = hotkeys::HotKey::make(*combo, [this] { palette_->toggle(); });
}

void AppDelegate::setUpLinks() {
    if (!toolbox_) toolbox_ = std::make_unique<WindowToolbox>(*this, *toolboxState_);
    auto clipboard = std::make_shared<SystemClipboard>();
    const auto toast = [](const QString& message) { Toast::show(message); };
    runner_ = std::make_unique<RequestRunner>(RunnerSinks{
        .clipboard = clipboard, .toast = toast, .reveal = revealInFiles, .perform = {}});
    links_ = std::make_unique<Links>(LinkSinks{
        .toolbox = toolbox_.get(),
        .runner = runner_.get(),
        .clipboard = clipboard,
        .showPalette = [this] { palette_->show(); },
        .toast = toast,
        .openWindow =
            [](AppBridge::Window window, const std::string& mode, const std::vector<Path>& files) {
                const auto& open = AppBridge::open();
                return open && open(window, mode, files);
            }});
    // Other programs open and run through the session bus; without one (or with the name held
    // by another copy of the program) the rest works as before.
    if (sessionBusReachable()) {
        services_ = new ServicesBus(*links_, *runner_, this);
        services_->publish(QDBusConnection::sessionBus());
    }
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
}

void AppDelegate::refreshIcon() {
    // The symbol sits on the panel, not on one of our windows: it takes the panel's text colour
    // where the panel says it, else our appearance's ink, always on a transparent ground.
    const QColor ink = panelTextColor().value_or(
        design::Palette::color(design::Token::gray1000, design::Palette::current()));
    QIcon icon;
    if (auto image = design::Brand::statusImage()) {
        icon = QIcon(QPixmap::fromImage(design::Brand::tinted(*image, ink)));
    } else {
        for (int side : {16, 22, 24, 32, 48}) {
            const QPixmap pm = design::Symbols::render("square.grid.2x2", ink, side);
            if (!pm.isNull()) icon.addPixmap(pm);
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
                    QString::fromUtf8(e.what()));
    }
}

void AppDelegate::handleArguments(const QStringList& arguments) {
    // A "--run" among the arguments is kept for the first file tool shown next.
    LaunchRun::arm(arguments);
    if (links_) links_->handleArguments(arguments);
}

}  // namespace quorvant::app
