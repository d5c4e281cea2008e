#include "app/automation/Paster.hpp"

namespace quorvant::app {

Paster::Paster(std::shared_ptr<Pasteboard> board, std::function<void()> postPaste,
               Scheduler scheduler)
    : board_(std::move(board)),
      postPaste_(std::move(postPaste)),
      scheduler_(orTimer(std::move(scheduler))),
      self_(std::make_shared<Paster*>(this)) {}

Paster::~Paster() {
    *self_ = nullptr;
}

void Paster::paste(const QString& text) {
    PasteboardSnapshot snapshot;
    if (pending_ && board_->changeCount() == pending_->count) {
        // Our previous text is still there: what to bring back is what was there before it.
        snapshot = std::move(pending_->snapshot);
    } else {
        snapshot = board_->snapshot();
    }
    board_->setText(text);
    pending_ = Pending{std::move(snapshot), board_->changeCount(), ++next_};
    if (postPaste_) postPaste_();
    std::weak_ptr<Paster*> alive = self_;
    scheduler_(kRestoreMs, [alive, id = next_] {
        if (auto self = alive.lock(); self && *self) (*self)->restore(id);
    });
}

void Paster::restore(std::uint64_t id) {
    // A later paste has taken over this restore.
    if (!pending_ || pending_->id != id) return;
    if (board_->changeCount() == pending_->count) board_->restore(pending_->snapshot);
    pending_.reset();
}

}  // namespace quorvant::app
