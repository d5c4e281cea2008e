// Pasting text into the program in front through the clipboard: the clipboard's contents are
// kept, the text goes on the clipboard, Ctrl+V is typed, and 0.4 s later the kept contents come
// back — only while the clipboard still holds the pasted text, so a copy made in between is
// never overwritten. A paste while a restore is due keeps the first snapshot: the user's own
// contents, not the text pasted just before.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/Scheduler.hpp"
#include "app/clipboard/Pasteboard.hpp"

namespace quorvant::app {

class Paster {
  public:
    static constexpr int kRestoreMs = 400;

    Paster(std::shared_ptr<Pasteboard> board, std::function<void()> postPaste,
           Scheduler scheduler = {});
    ~Paster();

    void paste(const QString& text);
    bool restorePending() const { return pending_.has_value(); }

  private:
    void restore(std::uint64_t id);

    struct Pending {
        PasteboardSnapshot snapshot;
        std::int64_t count = 0;  // the clipboard's change count right after our text went on
        std::uint64_t id = 0;
    };
    std::shared_ptr<Pasteboard> board_;
    std::function<void()> postPaste_;
    Scheduler scheduler_;
    std::optional<Pending> pending_;
    std::uint64_t next_ = 0;
    std::shared_ptr<Paster*> self_;
};

}  // namespace quorvant::app
