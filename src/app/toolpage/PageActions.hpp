// What the tool page's buttons do: the run button and its titles, copy, save, the copy
// confirmation, and the action bar a file tool shows under its settings side by side. The page
// puts the buttons where they go; a press runs through the page's `run`, and a copy's
// confirmation coming and going is told through `changed`.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/toolpage/PageState.hpp"

class QWidget;

namespace quorvant::app {

class PageActions {
  public:
    static constexpr int copiedMs = 1200;

    struct Calls {
        // Runs the tool as the run button does.
        std::function<void()> run;
        // What the buttons show changed ("Copied" came or went).
        std::function<void()> changed;
    };

    // The buttons belong to `page`; nothing scheduled acts once `alive` is gone or false.
    PageActions(PageState& state, QWidget* page, const ToolPageOptions& options, Scheduler schedule,
                std::weak_ptr<bool> alive, Calls calls);
    PageActions(const PageActions&) = delete;
    PageActions& operator=(const PageActions&) = delete;

    // A copy was made in the last moment: the copy button says "Copied".
    bool copied() const { return copied_; }
    // The run button for the current state, or null when the page offers none.
    QWidget* makeRunButton();
    // Adds the copy, save or reveal buttons for the shown result to `trailing`'s row.
    void addCopyButtons(QWidget* trailing);
    // The bar with the files' summary and the run button.
    QWidget* buildActionBar();

  private:
    void copyText(const QString& text);
    void copyImage(const std::vector<std::uint8_t>& png);
    void save(const std::vector<std::uint8_t>& png);
    void flashCopied();

    PageState& state_;
    QWidget* page_;
    const ToolPageOptions& options_;
    Scheduler schedule_;
    std::weak_ptr<bool> alive_;
    Calls calls_;
    bool copied_ = false;
};

}  // namespace quorvant::app
