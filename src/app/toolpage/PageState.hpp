// What a tool page works from, without any of its widgets: the tool, the toolbox model, the
// runners and the file list, and the values worked out from them afresh on every read (the mode,
// the parameters, the input, whether a run is possible and what the run button says). The page
// and each of its sections read these; none of them reaches back into the page.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/toolpage/BatchRunner.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PreviewRunner.hpp"
#include "app/toolpage/ToolRunner.hpp"
#include "app/toolpage/ToolboxModel.hpp"

namespace quorvant::app {

class FileList;

// What a host may change about the page; every part has a working default.
struct ToolPageOptions {
    // Delays (the 0.5 s of "--run", the 1.2 s of "Copied", the runner's 120 ms).
    Scheduler scheduler;
    // Picks files for a file tool; default: the open dialog filtered to the accepted types.
    std::function<std::vector<Path>(const InputKind& kind, bool multiple)> chooseFiles;
    // Asks where to save an image; default: the save dialog, PNG only.
    std::function<std::optional<Path>(const QString& proposedName)> askSavePath;
    // Shows files selected in the file manager; opens one file with its application.
    std::function<void(const std::vector<Path>&)> reveal;
    std::function<void(const Path&)> open;
    // The desktop's reduce-motion setting: result views then draw their end state at once.
    bool reduceMotion = false;
    // The private folder that holds the live previews' folder; empty: the user's own.
    Path previewBase;
};

class PageState {
  public:
    // The number of generated results the output keeps.
    static constexpr int historyLimit = 8;

    PageState(const Tool& tool, ToolboxModel& model, const ToolPageOptions& options);
    ~PageState();
    PageState(const PageState&) = delete;
    PageState& operator=(const PageState&) = delete;

    const Tool& tool() const { return tool_; }
    ToolboxModel& model() const { return model_; }
    ToolRunner& runner() const { return *runner_; }
    BatchRunner& batch() const { return *batch_; }
    PreviewRunner& preview() const { return *preview_; }
    FileList& files() const { return *files_; }

    // Side by side (from 1000 wide) or stacked, as the page last laid itself out.
    bool split() const { return split_; }
    void setSplit(bool split) { split_ = split; }

    std::string modeID() const;
    bool showingExample() const;
    Params params() const;
    std::vector<ToolParameter> visibleParams() const;
    std::vector<ToolParameter> panes() const;
    std::vector<ToolParameter> optionParams() const;
    // The files of the model's list the tool opens, in list order; worked out once per list.
    const std::vector<Path>& acceptedFiles() const;
    // FileSummary's words for the accepted files, once per list.
    QString acceptedSummary() const;
    RunInput input() const;
    bool hasControls() const;
    bool busy() const;
    bool canRun() const;
    // The chosen mode needs a model that isn't installed: the page says so and offers no run.
    bool modeNeedsModel() const;
    // A file tool whose current mode looks at no input (a list of what is installed) runs
    // without files, as it does on the command line.
    bool runsWithoutFiles() const;
    // Live, unless the current mode destroys data: such a mode runs only when asked.
    bool runsLiveNow() const;
    // The tool works file by file, so runs go through the batch runner.
    bool runsBatches() const;
    // The run button's title; empty: no run button.
    QString runButtonTitle() const;
    // Picks the rich view of a text result on the worker, from values copied now.
    ToolRunner::ChooseVisual visualChooser() const;

  private:
    const Tool& tool_;
    ToolboxModel& model_;
    std::unique_ptr<ToolRunner> runner_;
    std::unique_ptr<BatchRunner> batch_;
    std::unique_ptr<PreviewRunner> preview_;
    std::unique_ptr<FileList> files_;
    bool split_ = false;
};

}  // namespace quorvant::app
