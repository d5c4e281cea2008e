// How the program is driven from outside: launch arguments (also those a later start hands
// over), quorvant: links, opened files, and the two hand-offs that put text and files into the
// toolbox. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/AppBridge.hpp"
#include "core/headless/Request.hpp"

namespace quorvant::app {

class PaletteClipboard;
class RequestRunner;
class ToolboxOpener;

struct LinkSinks {
    ToolboxOpener* toolbox = nullptr;
    const RequestRunner* runner = nullptr;
    std::shared_ptr<PaletteClipboard> clipboard;
    std::function<void()> showPalette;
    std::function<void()> showPermissions;
    std::function<void(const QString&)> toast;
    // The window bridge: false for a window the program doesn't have.
    AppBridge::Hook openWindow;
    // "--clipboard": the clipboard history panel.
    std::function<void()> showClipboard;
    // "--scan" and quorvant://scan: the scanner window.
    std::function<void()> showScanner;
    // "--automation" and the host "automation": the automation window on its Snippets tab.
    std::function<void()> showAutomation;
    // An http or https link: the browser router.
    std::function<void(const QString&)> openWeb;
};

class Links {
  public:
    explicit Links(LinkSinks sinks);

    // Launch arguments without the program name: the flags in their fixed order, then every
    // argument that is neither a flag nor a flag's operand as an opened item.
    void handleArguments(const QStringList& arguments);
    // Opened items in order: quorvant: links are handled, files (paths or file: URLs) end up
    // waiting in the toolbox together; web links and other schemes are left alone.
    void openItems(const QStringList& items);
    // One quorvant: link.
    void handleLink(const QString& link);

    // Open in toolbox: text and files from another program.
    void openInToolbox(const std::optional<std::string>& text,
                       const std::optional<std::vector<Path>>& files);
    // File hand-off: files waiting for a tool.
    void handOffFiles(const std::vector<Path>& files);

    // The ways in that the person didn't start by hand: a quorvant: link (which one click on a
    // web page may open) and the session bus (any other program of the session).
    enum class WayIn { link, bus };

    // The one rule for what comes in those ways: a request that deletes (a destructive mode),
    // moves the person's files (renaming them in place) or hands out what the program keeps (the
    // clipboard history, older entries and secrets among them) asks the person first, whichever
    // way it comes. A link also does when it could read or write the person's files (it names
    // files or an output folder). A new file a run writes unasked is told of by name, as every
    // outcome of the runner is (RequestRunner).
    static bool needsTheUser(const headless::Request& request, WayIn way = WayIn::link);

    // Runs `request`, come in by `way`, as that rule says: asking the person first means opening
    // it in the toolbox, where it runs when the person runs it; otherwise it runs at once and its
    // outcome is told (written files named and shown).
    void runFromOutside(headless::Request request, WayIn way);

  private:
    LinkSinks sinks_;
};

}  // namespace quorvant::app
