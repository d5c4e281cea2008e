// Runs one request that came from outside the windows (a link, a file service) and delivers its
// result without a window: text and images to the clipboard, written files announced and shown.
// Every outcome is a toast; failures always are.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/headless/Request.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

class PaletteClipboard;

struct RunnerSinks {
    std::shared_ptr<PaletteClipboard> clipboard;
    std::function<void(const QString&)> toast;
    std::function<void(const std::vector<Path>&)> reveal;
    // How a request is performed, on the worker; the catalogue's run when empty.
    std::function<headless::RunResult(const headless::Request&)> perform;
};

class RequestRunner {
  public:
    explicit RequestRunner(RunnerSinks sinks);

    // GUI thread. The tool runs on a worker; the result is delivered on the GUI thread, then
    // `done` is called with whether it was. `reveal` shows written files in the file manager;
    // `quiet` keeps the toasts of success.
    void run(headless::Request request, bool reveal, bool quiet,
             std::function<void(bool)> done = {}) const;

  private:
    std::shared_ptr<const RunnerSinks> sinks_;
};

}  // namespace quorvant::app
