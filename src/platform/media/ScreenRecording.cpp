// The screen recorder's light half: the capture itself runs in the recording module.
#include "platform/media/ScreenRecording.hpp"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/media/RecordingAbi.h"

namespace quorvant::screenrec {

namespace {

// The static is set by the first lookup that succeeds, and later calls return the same table. A
// lookup that throws leaves it unset, so the next start tries again.
const QuorvantRecordingTable& module() {
    static const auto& t =
        layer::table<QuorvantRecordingTable>(kRecordingModule, QUORVANT_RECORDING_ABI);
    return t;
}

// An unset variable reads as empty, since a std::string must not be built from a null pointer.
std::string envOf(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<std::string> unavailableReason() {
    // Only the environment is read, and no display is opened. With XDG_SESSION_TYPE "wayland" the
    // answer is a refusal even if DISPLAY is ":0"; with the type unset and DISPLAY ":0" it is
    // none.
    if (envOf("XDG_SESSION_TYPE") == "wayland" || envOf("DISPLAY").empty())
        return "Screen recording needs an X11 session.";
    return std::nullopt;
}

// What the module's capture thread tells: kept until a handler is set, so that a failure between
// start() and onFailure() is told all the same.
class Recording::Impl {
  public:
    const QuorvantRecordingTable* table = nullptr;
    // Null until screen_start succeeds; it stays set after stop(), so the frame counts can still
    // be read.
    void* handle = nullptr;
    std::filesystem::path file;

    ~Impl() {
        // This runs before the members below are destroyed, so a failure told while screen_close
        // waits for the capture thread still finds the lock and the handler.
        if (handle) table->screen_close(handle);
    }

    static void failed(void* user, const char* reason, std::size_t size) {
        auto* self = static_cast<Impl*>(user);
        std::function<void(const std::string&)> handler;
        // Copied first, because the module's bytes are only lent for the length of this call.
        std::string text(reason, size);
        {
            std::lock_guard guard(self->lock_);
            if (!self->handler_) {
                self->pending_ = std::move(text);
                return;
            }
            // The handler is called from a copy, outside the lock: one that called onFailure()
            // again would otherwise block on the mutex its own thread holds.
            handler = self->handler_;
        }
        handler(text);
    }

    void setHandler(std::function<void(const std::string&)> handler) {
        std::optional<std::string> pending;
        {
            std::lock_guard guard(lock_);
            handler_ = handler;
            // An empty handler leaves a kept failure in place for the next real one.
            if (!handler) return;
            pending = std::exchange(pending_, std::nullopt);
        }
        // A kept failure is told on the thread that sets the handler, and the exchange above means
        // it is told once.
        if (pending) handler(*pending);
    }

  private:
    std::mutex lock_;
    std::function<void(const std::string&)> handler_;
    std::optional<std::string> pending_;
};

std::unique_ptr<Recording> Recording::start(const Options& options) {
    const QuorvantRecordingTable* t = nullptr;
    try {
        t = &module();
    } catch (const ToolError& e) {
        // The recorder puts the phrase into its own sentence.
        std::string reason = e.what();
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        throw Error(reason);
    }
    std::unique_ptr<Recording> recording(new Recording());
    // The Impl has its own heap address, which the module keeps as `user`; it must not be replaced
    // while the handle is open.
    recording->impl_ = std::make_unique<Impl>();
    recording->impl_->table = t;
    recording->impl_->file = options.file;
    const QuorvantScreenOptions in{layer::span(options.display),
                                   options.area.x,
                                   options.area.y,
                                   options.area.width,
                                   options.area.height,
                                   layer::span(options.file.native()),
                                   options.withMic ? 1 : 0,
                                   options.withSystemAudio ? 1 : 0,
                                   options.maxFramesPerSecond};
    layer::Buffer message(t->header);
    // The module may call failed() before this returns; with no handler set yet, the reason waits
    // in pending_.
    const int status = t->screen_start(&in, &Impl::failed, recording->impl_.get(),
                                       &recording->impl_->handle, message.out());
    if (status == QUORVANT_STATUS_NO_MEMORY) throw std::bad_alloc();
    // On a refusal the handle is still null, so destroying `recording` closes nothing.
    if (status != QUORVANT_STATUS_OK) throw Error(message.text());
    return recording;
}

Recording::~Recording() = default;

void Recording::onFailure(std::function<void(const std::string&)> handler) {
    impl_->setHandler(std::move(handler));
}

// The handle stays open for the destructor to close. A failure the module has already passed to
// failed() is not thrown here again.
void Recording::stop() {
    layer::Buffer message(impl_->table->header);
    const int status = impl_->table->screen_stop(impl_->handle, message.out());
    if (status == QUORVANT_STATUS_NO_MEMORY) throw std::bad_alloc();
    if (status != QUORVANT_STATUS_OK) throw Error(message.text());
}

const std::filesystem::path& Recording::file() const {
    return impl_->file;
}

std::int64_t Recording::framesKept() const {
    std::int64_t kept = 0, dropped = 0;
    impl_->table->screen_frames(impl_->handle, &kept, &dropped);
    return kept;
}

std::int64_t Recording::framesDropped() const {
    std::int64_t kept = 0, dropped = 0;
    impl_->table->screen_frames(impl_->handle, &kept, &dropped);
    return dropped;
}

}  // namespace quorvant::screenrec
