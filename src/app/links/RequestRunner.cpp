/*
 * Performs a request on a worker and hands its outcome back to the GUI thread, where the
 * clipboard, the toasts and the file manager are used. run fills in missing text, perform turns
 * the result or the exception into an Outcome, and deliver acts on that Outcome before the
 * caller's callback is told how it went. The two threads share the sinks as constant data and pass
 * the Outcome from one to the other.
 */
#include "app/links/RequestRunner.hpp"

#include <optional>
#include <string>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"
#include "app/palette/PaletteModel.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

namespace {

// What a finished run leaves for the GUI thread.
struct Outcome {
    // When set, the run failed and deliver reads no other field; otherwise kind tells which of
    // them are filled.
    std::optional<QString> error;
    ToolResult::Kind kind = ToolResult::Kind::text;
    std::string text;
    std::vector<std::uint8_t> png;
    std::string savedImage;
    std::vector<Path> files;
};

Outcome perform(const RunnerSinks& sinks, const headless::Request& request, std::stop_token stop) {
    Outcome outcome;
    try {
        headless::RunOptions options;
        options.stop = std::move(stop);
        // The stop token reaches only the catalogue's run; a perform sink isn't given it.
        auto [result, tool] =
            sinks.perform ? sinks.perform(request) : headless::run(request, options);
        outcome.kind = result.kind();
        switch (result.kind()) {
            case ToolResult::Kind::text:
                outcome.text = std::move(result).takeText();
                break;
            case ToolResult::Kind::image:
                // Saved here, off the GUI thread; never over an existing file.
                outcome.png = result.image();
                outcome.savedImage =
                    headless::render(std::move(result), *tool, request.outputDirectory);
                break;
            case ToolResult::Kind::files:
                outcome.files = result.files();
                break;
        }
    } catch (const std::exception& e) {
        outcome.error = QString::fromStdString(headless::failureMessage(e));
    }
    return outcome;
}

bool deliver(const RunnerSinks& sinks, Outcome& outcome, bool reveal, bool quiet) {
    if (outcome.error) {
        // Failures are told even when quiet is set.
        sinks.toast(*outcome.error);
        return false;
    }
    switch (outcome.kind) {
        case ToolResult::Kind::text: {
            QString text = QString::fromStdString(outcome.text);
            // The bytes go along beside the QString because the conversion replaces invalid UTF-8,
            // while the byte array keeps the tool's output exact.
            sinks.clipboard->writeText({text, QByteArray::fromStdString(outcome.text)});
            if (!quiet) sinks.toast(QStringLiteral("Copied result"));
            break;
        }
        case ToolResult::Kind::image: {
            sinks.clipboard->writeImage(outcome.png);
            if (!quiet) {
                sinks.toast(QStringLiteral("Copied image \u00B7 saved ") +
                            QString::fromStdString(Path(outcome.savedImage).filename().string()));
            }
            break;
        }
        case ToolResult::Kind::files: {
            if (!quiet) {
                // One file is named, "Saved a.txt"; any other number is counted, "Saved 3 files".
                sinks.toast(outcome.files.size() == 1
                                ? QStringLiteral("Saved ") +
                                      QString::fromStdString(outcome.files[0].filename().string())
                                : QStringLiteral("Saved %1 files").arg(outcome.files.size()));
            }
            // Showing the files doesn't depend on quiet, which silences only the toast.
            if (reveal && !outcome.files.empty() && sinks.reveal) sinks.reveal(outcome.files);
            break;
        }
    }
    return true;
}

}  // namespace

RequestRunner::RequestRunner(RunnerSinks sinks)
    : sinks_(std::make_shared<const RunnerSinks>(std::move(sinks))) {}

void RequestRunner::run(headless::Request request, bool reveal, bool quiet,
                        std::function<void(bool)> done) const {
    // A text tool given nothing to work on works on the clipboard's text, read here on the GUI
    // thread where the clipboard lives.
    if (!request.text && request.files.empty()) {
        const Tool* tool = ToolRegistry::tool(request.tool);
        if (tool && tool->inputKind().kind == InputKind::Kind::text) {
            request.text = sinks_->clipboard->text().toStdString();
        }
    }
    RunThread::background([sinks = sinks_, request = std::move(request), reveal, quiet,
                           done = std::move(done)](std::stop_token stop) {
        // Held by a shared pointer so that copying the callback doesn't copy the text or the image
        // bytes.
        auto outcome = std::make_shared<Outcome>(perform(*sinks, request, std::move(stop)));
        onMain([sinks, outcome, reveal, quiet, done] {
            const bool delivered = deliver(*sinks, *outcome, reveal, quiet);
            if (done) done(delivered);
        });
    });
}

}  // namespace quorvant::app
