// The browser router: with its module on, this program is the desktop's web browser and sends
// each web link to a real one, the one a host rule names or else the one the user picks in a
// small panel at the pointer. The rules are the "browser-rules" store. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/KeyablePanel.hpp"
#include "app/browser/BrowserPicker.hpp"
#include "core/store/BrowserRule.hpp"
#include "platform/browsers/Browsers.hpp"

namespace quorvant::app {

struct RouterSinks {
    // The installed browsers, without this program.
    std::function<std::vector<browsers::Browser>()> browsers;
    // Opens the link in the browser of this desktop-entry id; the failure's sentence otherwise.
    std::function<std::optional<std::string>(const std::string& id, const std::string& url)> launch;
    // Makes the entry the handler of the scheme's links; the failure's sentence otherwise.
    std::function<std::optional<std::string>(const std::string& id, const std::string& scheme)>
        setDefault;
    // The module's switch as stored now.
    std::function<bool()> isOn;
    std::function<void(const QString&)> toast;
    // The store's folder; the application support folder when empty.
    std::optional<std::filesystem::path> folder;
    // This program's desktop entry.
    std::string ownId = "quorvant.desktop";
};

class BrowserRouter {
  public:
    using Browser = browsers::Browser;
    // Debian's browser: the one that gets web links back and that a new rule names when no
    // browser is found.
    static constexpr const char* kSystemBrowser = "firefox-esr.desktop";

    explicit BrowserRouter(RouterSinks sinks);
    ~BrowserRouter();

    const std::vector<BrowserRule>& rules() const { return rules_; }
    // Replaces the list and stores it whole; a failed write is not reported.
    void setRules(std::vector<BrowserRule> rules);

    // Asked afresh on every call.
    std::vector<Browser> browsers() const;

    // A web link: to the browser of the first matching rule, else (module off) to the first
    // browser, else to the picker.
    void open(const QString& url);
    // Closes the picker and opens the link in the browser.
    void launch(const QString& url, const Browser& browser);
    // This program (on) or the system's browser (off) becomes the handler of web links.
    void makeDefault(bool on);

    // The last picker's panel and view; null before the first (a closed panel stays).
    KeyablePanel* panel() const { return panel_; }
    BrowserPicker* picker() const { return picker_; }

  private:
    void showPicker(const QString& url);
    // The picker's answer: a rule for the link's host first when asked, then the link opens.
    void picked(const QString& url, const Browser& browser, bool alwaysHere);

    RouterSinks sinks_;
    std::vector<BrowserRule> rules_;
    QPointer<KeyablePanel> panel_;
    QPointer<BrowserPicker> picker_;
};

}  // namespace quorvant::app
