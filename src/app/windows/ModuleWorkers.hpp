// What a window module runs later or elsewhere, held so that the module knows when none of its
// work is left and its window process may end: work off the GUI thread, each piece on a thread of
// its own that the module joins and may ask to stop (ModuleWorkers), and delays on the GUI thread
// whose timers go with the module's objects (ModuleTimers). Qt's own single-shot timers outlive
// their receiver and would call the work they hold after its window and model were freed.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace quorvant::app::windowkit {

// A piece's end reaches the GUI thread behind whatever the piece handed there itself (onMain), so
// once none is left, neither is any call it queued. Used on the GUI thread, except run(), which
// any thread may call.
class ModuleWorkers {
  public:
    // At most `most` threads at once (0: one for each piece), the pieces beyond them waiting in
    // order for one to be free.
    explicit ModuleWorkers(std::size_t most = 0) : most_(most) {
        // The ends come back to the GUI thread, wherever the first piece was started.
        if (QCoreApplication* app = QCoreApplication::instance())
            receiver_.moveToThread(app->thread());
    }
    ModuleWorkers(const ModuleWorkers&) = delete;
    ModuleWorkers& operator=(const ModuleWorkers&) = delete;
    // Only once none is left: a thread still running would outlive the code it runs.
    ~ModuleWorkers() {
        stopAll();
        joinAll();
    }

    // Starts `work` on a thread of its own; it must not throw. Its token says when stopAll() asked
    // it to give up.
    void run(std::function<void(std::stop_token)> work) {
        std::lock_guard lock(mutex_);
        if (most_ > 0 && busy_ >= most_) {
            waiting_.push_back(std::move(work));
            return;
        }
        ++busy_;
        const std::uint64_t id = ++last_;
        threads_[id] =
            std::jthread([this, id, work = std::move(work)](std::stop_token stop) mutable {
                for (;;) {
                    work(stop);
                    std::lock_guard next(mutex_);
                    if (waiting_.empty()) {
                        --busy_;
                        break;
                    }
                    work = std::move(waiting_.front());
                    waiting_.pop_front();
                }
                ended(id);
            });
    }
    void run(std::function<void()> work) {
        run([work = std::move(work)](std::stop_token) { work(); });
    }

    // Asks every piece still at work to stop; each still comes back as it ends.
    void stopAll() {
        std::lock_guard lock(mutex_);
        for (auto& [id, t] : threads_) t.request_stop();
    }

    // The sink a model takes for its blocking work.
    std::function<void(std::function<void()>)> runner() {
        return [this](std::function<void()> work) { run(std::move(work)); };
    }

    // How many pieces have not yet come back to the GUI thread.
    std::size_t running() {
        std::lock_guard lock(mutex_);
        return threads_.size() + waiting_.size();
    }

    // Called on the GUI thread when the last piece has come back.
    std::function<void()> onSettled;

    // Waits for every piece (at exit, when the module's objects go).
    void joinAll() {
        for (;;) {
            std::map<std::uint64_t, std::jthread> threads;
            {
                std::lock_guard lock(mutex_);
                threads.swap(threads_);
            }
            if (threads.empty()) return;
            for (auto& [id, t] : threads) {
                if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
            }
        }
    }

  private:
    // On the piece's thread, as its last act: the GUI thread joins it and counts it out.
    void ended(std::uint64_t id) {
        if (!QCoreApplication::instance()) return;
        // Behind `receiver_`, so that an end still on its way when this object goes is dropped
        // with it.
        QMetaObject::invokeMethod(
            &receiver_,
            [this, id] {
                std::jthread finished;
                bool settled = false;
                {
                    std::lock_guard lock(mutex_);
                    const auto it = threads_.find(id);
                    // joinAll() took it meanwhile.
                    if (it == threads_.end()) return;
                    finished = std::move(it->second);
                    threads_.erase(it);
                    settled = threads_.empty();
                }
                if (finished.joinable()) finished.join();
                if (settled && onSettled) onSettled();
            },
            Qt::QueuedConnection);
    }

    std::mutex mutex_;
    std::map<std::uint64_t, std::jthread> threads_;
    std::uint64_t last_ = 0;
    const std::size_t most_;
    // Threads still taking pieces, and the pieces waiting for one.
    std::size_t busy_ = 0;
    std::deque<std::function<void(std::stop_token)>> waiting_;
    QObject receiver_;
};

// Delays on the GUI thread (a Scheduler): each a timer of this object's, so the timers that have
// not fired yet go with it, with the work they hold.
class ModuleTimers {
  public:
    ModuleTimers() = default;
    ModuleTimers(const ModuleTimers&) = delete;
    ModuleTimers& operator=(const ModuleTimers&) = delete;

    void schedule(int milliseconds, std::function<void()> work) {
        // Timers that fired are freed here, not from their own signal.
        for (QTimer* timer : owner_.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->property(kFired).toBool()) delete timer;
        }
        auto* timer = new QTimer(&owner_);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [timer = QPointer<QTimer>(timer), work = std::move(work)] {
                             work();
                             // Unless the work freed this object with its timers.
                             if (timer) timer->setProperty(kFired, true);
                         });
        timer->start(milliseconds);
    }

    // The Scheduler of the module's windows and models.
    std::function<void(int, std::function<void()>)> scheduler() {
        return [this](int milliseconds, std::function<void()> work) {
            schedule(milliseconds, std::move(work));
        };
    }

    // How many have not fired yet.
    int pending() const {
        int count = 0;
        for (QTimer* timer : owner_.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (!timer->property(kFired).toBool()) ++count;
        return count;
    }

  private:
    static constexpr const char* kFired = "quorvantFired";
    QObject owner_;
};

}  // namespace quorvant::app::windowkit
