// The text expander: watches what is typed in any program and, when the last characters typed
// end with a snippet's abbreviation, erases the abbreviation and pastes the snippet's expansion
// with its placeholders filled in. The snippets are the "snippets" store.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/automation/Paster.hpp"
#include "core/store/Snippet.hpp"
#include "platform/input/Input.hpp"

namespace quorvant::app {

struct ExpanderSinks {
    std::shared_ptr<Pasteboard> board;
    // Starts listening with the handler (called on the GUI thread); nothing when it cannot.
    std::function<std::shared_ptr<void>(std::function<void(const input::Event&)>)> makeTap;
    // Types a key with Control or without, remembered so the tap does not see it.
    std::function<void(std::uint32_t keysym, bool control)> post;
    std::function<void(const QString&)> toast;
    // Whether this session can listen to and type keys (X11).
    std::function<bool()> x11;
    Scheduler scheduler;
    std::function<std::chrono::system_clock::time_point()> now;
    // The store's folder; the application support folder when empty.
    std::optional<std::filesystem::path> folder;
};

class Expander {
  public:
    static constexpr int kExpandMs = 30;

    explicit Expander(ExpanderSinks sinks);
    ~Expander();

    const std::vector<Snippet>& snippets() const { return snippets_; }
    // Replaces the list and stores it whole; a failed write is not reported.
    void setSnippets(std::vector<Snippet> snippets);

    void start();
    void stop();
    bool running() const { return tap_ != nullptr; }
    // One event the tap delivered.
    void handle(const input::Event& event);
    const ExpanderBuffer& buffer() const { return buffer_; }

  private:
    void expand(const Snippet& snippet);

    ExpanderSinks sinks_;
    std::vector<Snippet> snippets_;
    // The snippets that can match: one with an empty expansion would only erase what was typed.
    std::vector<Snippet> active_;
    ExpanderBuffer buffer_;
    std::shared_ptr<void> tap_;
    std::unique_ptr<Paster> paster_;
    std::shared_ptr<Expander*> self_;
};

}  // namespace quorvant::app
