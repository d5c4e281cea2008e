/*
 * One thread takes jobs from a locked queue and runs them with a ScannerState local to loop(), so
 * that state needs no lock. post() adds a job and wakes the thread. The destructor raises
 * quitting_, wakes it and joins.
 */
#include "app/scanner/ScannerWorker.hpp"
#include "core/headless/Headless.hpp"

namespace quorvant::app {

// thread_ is declared last, so the mutex and the queue exist before loop() starts.
ScannerWorker::ScannerWorker() : thread_([this] { loop(); }) {}

ScannerWorker::~ScannerWorker() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ScannerWorker::post(std::function<void(ScannerState&)> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ScannerWorker::loop() {
    ScannerState state;
    try {
        state.library = std::make_unique<scanner::Library>();
    } catch (const std::exception& e) {
        state.libraryError = headless::failureText(e);
    }
    for (;;) {
        std::function<void(ScannerState&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quitting_ || !jobs_.empty(); });
            // Jobs still queued at the end are dropped: nobody waits for their results.
            if (quitting_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so a long job does not hold up post().
        job(state);
    }
    // Before the backends go.
    state.session.reset();
    state.library.reset();
}

}  // namespace quorvant::app
