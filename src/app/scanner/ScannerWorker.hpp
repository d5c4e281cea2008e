// The one thread that makes every SANE call of the desktop program: the backends are loaded
// there, devices listed and probed there, the open session lives there and pages are read and
// written to disk there. Jobs run one at a time in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/scanner/Scanner.hpp"

namespace quorvant::app {

// What the jobs share; touched only on the worker.
struct ScannerState {
    std::unique_ptr<scanner::Library> library;
    std::string libraryError;  // why the backends could not be loaded
    std::unique_ptr<scanner::Session> session;
    // What each device offers, read once (opening a network scanner can take seconds).
    std::map<std::string, scanner::Capabilities> known;
};

class ScannerWorker {
  public:
    ScannerWorker();
    // Waits for the job under way (a scan should have been asked to stop), closes the session
    // and unloads the backends.
    ~ScannerWorker();
    ScannerWorker(const ScannerWorker&) = delete;
    ScannerWorker& operator=(const ScannerWorker&) = delete;

    // Any thread. The job runs later on the worker.
    void post(std::function<void(ScannerState&)> job);

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(ScannerState&)>> jobs_;
    bool quitting_ = false;
    std::thread thread_;
};

}  // namespace quorvant::app
