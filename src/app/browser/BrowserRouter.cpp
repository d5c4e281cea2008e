/*
 * Sends a web link to a browser: open looks for a host rule first, falls back to the first browser
 * when the module is off, and otherwise shows a panel at the pointer. The panel's answer comes
 * back through picked, which may store a rule before launch opens the link. The rules live in
 * memory and are written out whole by setRules. The panel and its picker are held by guarded
 * pointers, since Qt may delete them between calls.
 */
#include "app/browser/BrowserRouter.hpp"

#include <QCursor>
#include <QScreen>

#include "app/KeyablePanel.hpp"
#include "app/browser/BrowserPicker.hpp"
#include "core/store/JsonStore.hpp"
#include "platform/windows/FrontWindow.hpp"

namespace quorvant::app {

namespace {

// The panel centred on the pointer with its top edge 20 above it, kept on the pointer's screen.
QRect pickerFrame(QSize size, QPoint pointer, QRect available) {
    QRect frame(QPoint(pointer.x() - size.width() / 2, pointer.y() - 20), size);
    // Without a screen the area is an invalid rectangle and the frame stays unclamped.
    if (available.isValid()) {
        // QRect::right() is left + width - 1, hence the + 1: on a 1920 wide screen starting at 0,
        // a 300 wide panel goes no further right than 1620. The outer max wins when the panel is
        // larger than the screen, so its left edge stays visible.
        frame.moveLeft(std::max(available.left(),
                                std::min(frame.left(), available.right() + 1 - size.width())));
        frame.moveTop(std::max(available.top(),
                               std::min(frame.top(), available.bottom() + 1 - size.height())));
    }
    return frame;
}

}  // namespace

BrowserRouter::BrowserRouter(RouterSinks sinks) : sinks_(std::move(sinks)) {
    rules_ = JsonStore::loadList<BrowserRule>(BrowserRule::kStoreName, sinks_.folder)
                 .value_or(std::vector<BrowserRule>{});
}

BrowserRouter::~BrowserRouter() {
    // The picker's callback holds this router, so the panel must not outlive it. The picker is the
    // panel's child and goes with it; a panel already gone reads as null.
    delete panel_.data();
}

void BrowserRouter::setRules(std::vector<BrowserRule> rules) {
    rules_ = std::move(rules);
    JsonStore::saveList(rules_, BrowserRule::kStoreName, sinks_.folder);
}

std::vector<BrowserRouter::Browser> BrowserRouter::browsers() const {
    std::vector<Browser> out;
    if (!sinks_.browsers) return out;
    for (Browser& b : sinks_.browsers()) {
        if (b.id == sinks_.ownId) continue;
        out.push_back(std::move(b));
    }
    return out;
}

void BrowserRouter::open(const QString& url) {
    const std::vector<Browser> installed = browsers();
    // A rule whose browser is not in the installed list falls through to the choices below.
    if (const auto id = BrowserRule::browser(url.toStdString(), rules_)) {
        for (const Browser& b : installed) {
            if (b.id == *id) {
                launch(url, b);
                return;
            }
        }
    }
    // A missing isOn counts as off.
    const bool on = sinks_.isOn && sinks_.isOn();
    if (!on && !installed.empty()) {
        launch(url, installed.front());
        return;
    }
    showPicker(url);
}

void BrowserRouter::launch(const QString& url, const Browser& browser) {
    if (panel_) panel_->dismiss();
    if (!sinks_.launch) return;
    if (const auto failure = sinks_.launch(browser.id, url.toStdString()); failure && sinks_.toast)
        sinks_.toast(QString::fromStdString(*failure));
}

void BrowserRouter::makeDefault(bool on) {
    std::string target;
    if (on) {
        target = sinks_.ownId;
    } else {
        const std::vector<Browser> installed = browsers();
        if (installed.empty()) return;
        // The first browser is the fallback; kSystemBrowser replaces it when installed.
        target = installed.front().id;
        for (const Browser& b : installed) {
            if (b.id == kSystemBrowser) target = b.id;
        }
    }
    if (!sinks_.setDefault) return;
    // The schemes are set independently: a failure for http is reported and https is still tried.
    for (const char* scheme : {"http", "https"}) {
        if (const auto failure = sinks_.setDefault(target, scheme); failure && sinks_.toast)
            sinks_.toast(QString::fromStdString(*failure));
    }
}

void BrowserRouter::picked(const QString& url, const Browser& browser, bool alwaysHere) {
    const std::optional<std::string> host = linkHost(url);
    if (alwaysHere && host) {
        std::vector<BrowserRule> rules = rules_;
        // Rules with the same host text go first, and the new one is put in front because the
        // first match wins in open.
        std::erase_if(rules, [&host](const BrowserRule& r) { return r.host == *host; });
        setRules(rules);
        rules = rules_;
        rules.insert(rules.begin(), BrowserRule(*host, browser.id));
        setRules(std::move(rules));
    }
    launch(url, browser);
}

void BrowserRouter::showPicker(const QString& url) {
    if (panel_) {
        // The replaced question's link is dropped.
        panel_->dismiss();
        panel_->deleteLater();
    }
    auto* panel = new KeyablePanel({.title = QStringLiteral("Open link with")});
    // The close callback may run after the panel is gone, so it holds a guarded pointer.
    QPointer<KeyablePanel> weak(panel);
    auto* picker = new BrowserPicker(
        url, browsers(),
        [this, url](const Browser& browser, bool alwaysHere) { picked(url, browser, alwaysHere); },
        [weak] {
            if (weak) weak->dismiss();
        });
    picker->setParent(panel);
    picker->adjustSize();
    panel_ = panel;
    picker_ = picker;
    QScreen* screen = screenUnderPointer();
    const QPoint pointer = QCursor::pos(screen);
    panel->place(
        pickerFrame(picker->sizeHint(), pointer, screen ? screen->availableGeometry() : QRect()));
    picker->setGeometry(QRect(QPoint(0, 0), panel->size()));
    panel->present(picker);
    // The link comes from a click in another program, so the window manager has seen no user
    // action of ours to allow the focus by; the number keys need it.
    windows::activate(static_cast<std::uint32_t>(panel->winId()));
}

}  // namespace quorvant::app
