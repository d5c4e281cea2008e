#include "app/RunThread.hpp"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvant::app {

struct RunThread::Ending {
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
};

namespace {

// How long a closing page waits for a stopped run to end before leaving it to be joined later:
// a tool that looks at its stop token ends well within it, one that doesn't never holds the
// window.
constexpr auto kEndWait = std::chrono::milliseconds(100);

bool hasEnded(RunThread::Ending& ending);

// The runs dropped while still working. Each is joined once it has ended, when the next run is
// dropped (which then costs no wait), and whatever is left when the program ends.
class Dropped {
  public:
    struct Run {
        std::jthread thread;
        std::shared_ptr<RunThread::Ending> ending;
    };
    ~Dropped() { joinAll(); }

    void add(Run run) {
        std::vector<Run> ended;
        {
            std::lock_guard lock(m_);
            for (auto it = runs_.begin(); it != runs_.end();) {
                if (hasEnded(*it->ending)) {
                    ended.push_back(std::move(*it));
                    it = runs_.erase(it);
                } else {
                    ++it;
                }
            }
            runs_.push_back(std::move(run));
        }
        // Joined outside the lock; each has returned from its work already.
        for (auto& r : ended) r.thread.join();
    }

    void joinAll() {
        for (;;) {
            std::vector<Run> runs;
            {
                std::lock_guard lock(m_);
                runs.swap(runs_);
            }
            if (runs.empty()) return;
            for (auto& r : runs) r.thread.request_stop();
            for (auto& r : runs) r.thread.join();
        }
    }

  private:
    std::mutex m_;
    std::vector<Run> runs_;
};

Dropped& dropped() {
    static Dropped runs;
    return runs;
}

// Whether the application object of the moment joins the dropped runs as it goes.
std::atomic<bool> joinedWithApplication{false};

// Made before the first run, the list of dropped runs outlives every run at exit. While an
// application exists, quitting it joins them (the windows still there), and so does its end,
// which also catches the runs that windows closed after quitting left behind.
void prepareExit() {
    dropped();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || joinedWithApplication.exchange(true)) return;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RunThread::joinDropped(); });
    qAddPostRoutine([] {
        joinedWithApplication = false;
        RunThread::joinDropped();
    });
}

bool hasEnded(RunThread::Ending& ending) {
    std::lock_guard lock(ending.m);
    return ending.ended;
}

}  // namespace

RunThread::RunThread(Work work) : ending_(std::make_shared<Ending>()) {
    prepareExit();
    thread_ = std::jthread([work = std::move(work), ending = ending_](std::stop_token stop) {
        work(std::move(stop));
        {
            std::lock_guard lock(ending->m);
            ending->ended = true;
        }
        ending->cv.notify_all();
    });
}

RunThread& RunThread::operator=(RunThread&& other) noexcept {
    if (this != &other) {
        drop(false);
        ending_ = std::move(other.ending_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

RunThread::~RunThread() {
    drop(true);
}

void RunThread::requestStop() {
    thread_.request_stop();
}

void RunThread::join() {
    if (!thread_.joinable()) return;
    thread_.join();
    ending_.reset();
}

void RunThread::drop(bool wait) {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    bool ended = false;
    {
        std::unique_lock lock(ending_->m);
        if (wait)
            ended = ending_->cv.wait_for(lock, kEndWait, [this] { return ending_->ended; });
        else
            ended = ending_->ended;
    }
    if (ended) {
        thread_.join();
    } else {
        dropped().add({std::move(thread_), std::move(ending_)});
    }
    ending_.reset();
}

void RunThread::background(Work work) {
    RunThread run(std::move(work));
    dropped().add({std::move(run.thread_), std::move(run.ending_)});
}

void RunThread::joinDropped() {
    dropped().joinAll();
}

}  // namespace quorvant::app
