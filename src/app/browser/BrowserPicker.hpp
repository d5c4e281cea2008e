// The question the browser router asks when no rule names a browser: the link's host, one button
// per browser (at most nine, keys 1 to 9), a switch that turns the choice into a rule for the
// host, and Cancel (Escape), which drops the link.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/browsers/Browsers.hpp"

namespace quorvant::design {
class Button;
class Toggle;
}  // namespace quorvant::design

namespace quorvant::app {

// The host as written in the link (letter case kept); nothing for a link without one.
std::optional<std::string> linkHost(const QString& url);

// One browser: its icon, name and number key, on a ghost button.
class BrowserButton : public QAbstractButton {
  public:
    BrowserButton(const browsers::Browser& browser, int number, QWidget* parent = nullptr);
    const browsers::Browser& browser() const { return browser_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    browsers::Browser browser_;
    int number_;
    QIcon icon_;
    bool hovering_ = false;
};

class BrowserPicker : public QWidget {
  public:
    static constexpr int kMaxBrowsers = 9;

    // What a pick does: the link opens in `browser`, and with `alwaysHere` the host's rule names
    // it from now on.
    using Choose = std::function<void(const browsers::Browser& browser, bool alwaysHere)>;

    BrowserPicker(QString url, std::vector<browsers::Browser> browsers, Choose choose,
                  std::function<void()> close, QWidget* parent = nullptr);

    QString url() const { return url_; }
    // The title: the host, or the whole link without one.
    QString title() const;
    const std::vector<BrowserButton*>& buttons() const { return buttons_; }
    design::Toggle* rememberSwitch() const { return remember_; }
    design::Button* cancelButton() const { return cancel_; }
    // A browser's button: the link opens there, with a rule first when the switch asks for one.
    void pick(const browsers::Browser& browser);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

  private:
    QString url_;
    std::optional<std::string> host_;
    Choose choose_;
    std::function<void()> close_;
    std::vector<BrowserButton*> buttons_;
    design::Toggle* remember_ = nullptr;
    design::Button* cancel_ = nullptr;
};

}  // namespace quorvant::app
