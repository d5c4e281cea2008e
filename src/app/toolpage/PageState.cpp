/*
 * Answers what a tool page shows and what it would run, from the tool, the toolbox model and the
 * runners it owns. The current mode comes first: modeID() decides which parameters are visible,
 * whether an example stands in for empty text, and whether the tool runs live or waits for its
 * button. These answers are worked out on each call, so they follow the model without being told
 * of changes. visualChooser() gathers them into a copy that can be used away from the page.
 */
#include "app/toolpage/PageState.hpp"

#include "app/results/VisualOutput.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/examples/ToolExamples.hpp"
#include "core/tool/ModesWithoutInput.hpp"
#include "core/util/DestructiveModes.hpp"

namespace quorvant::app {

using namespace toolpage;

// The file list is built from the members tool_ and model_, so both must be declared before
// files_.
PageState::PageState(const Tool& tool, ToolboxModel& model, const ToolPageOptions& options)
    : tool_(tool),
      model_(model),
      runner_(std::make_unique<ToolRunner>(options.scheduler)),
      batch_(std::make_unique<BatchRunner>()),
      preview_(std::make_unique<PreviewRunner>(options.scheduler, options.previewBase)),
      files_(std::make_unique<FileList>(tool_, model_)) {}

// Defined here, where the types behind the unique_ptr members are complete, which deleting them
// requires.
PageState::~PageState() = default;

// A saved mode counts only if the tool still has it; otherwise the first mode is taken. A tool
// without modes gives an empty string.
std::string PageState::modeID() const {
    const auto modes = tool_.modes();
    auto saved = model_.modes().find(tool_.id());
    if (saved != model_.modes().end()) {
        for (const auto& m : modes) {
            if (m.id == saved->second) return m.id;
        }
    }
    return modes.empty() ? std::string() : modes.front().id;
}

bool PageState::showingExample() const {
    return tool_.inputKind().kind == InputKind::Kind::text && model_.input().isEmpty() &&
           ToolExamples::sample(tool_, modeID()).has_value();
}

Params PageState::params() const {
    Params out = model_.params(tool_);
    if (showingExample()) {
        for (const auto& [key, value] : ToolExamples::sampleParams(tool_, modeID())) {
            // The sample fills in only parameters that are empty, so a value already set wins.
            if (out[key].empty()) out.set(key, value);
        }
    }
    return out;
}

// Keeps the tool's own order, which visualChooser() passes on as paramOrder. panes() and
// optionParams() split this list between them, multiline parameters to the first and the others to
// the second.
std::vector<ToolParameter> PageState::visibleParams() const {
    const std::string mode = modeID();
    std::vector<ToolParameter> out;
    for (const auto& p : tool_.parameters()) {
        if (p.showsIn(mode)) out.push_back(p);
    }
    return out;
}

std::vector<ToolParameter> PageState::panes() const {
    std::vector<ToolParameter> out;
    for (const auto& p : visibleParams()) {
        if (std::holds_alternative<ToolParameter::Multiline>(p.kind)) out.push_back(p);
    }
    return out;
}

std::vector<ToolParameter> PageState::optionParams() const {
    std::vector<ToolParameter> out;
    for (const auto& p : visibleParams()) {
        if (!std::holds_alternative<ToolParameter::Multiline>(p.kind)) out.push_back(p);
    }
    return out;
}

const std::vector<Path>& PageState::acceptedFiles() const {
    return files_->accepted();
}

QString PageState::acceptedSummary() const {
    return files_->acceptedSummary();
}

RunInput PageState::input() const {
    switch (tool_.inputKind().kind) {
        case InputKind::Kind::none:
            return RunInput::none();
        case InputKind::Kind::files:
            // A mode that takes no input runs as one without any while no file is accepted,
            // instead of with an empty file list.
            if (runsWithoutFiles()) return RunInput::none();
            return RunInput::makeFiles(acceptedFiles());
        case InputKind::Kind::text:
            break;
    }
    if (!model_.input().isEmpty()) return RunInput::makeText(model_.input());
    // The same sample that showingExample() asks about, so the run works on the example; without a
    // sample the text is empty.
    auto sample = ToolExamples::sample(tool_, modeID());
    return RunInput::makeText(sample ? QString::fromStdString(*sample) : QString());
}

// A single mode leaves nothing to choose, so modes count only from two up.
bool PageState::hasControls() const {
    return tool_.modes().size() > 1 || !optionParams().empty() || tool_.inputKind().isFiles();
}

bool PageState::busy() const {
    return runner_->state().running() || batch_->active();
}

bool PageState::runsBatches() const {
    return dynamic_cast<const EachFileTool*>(&tool_) != nullptr;
}

// A destructive mode waits for its button even if the tool otherwise runs live.
bool PageState::runsLiveNow() const {
    return tool_.runsLive() && !isDestructiveMode(tool_, modeID());
}

bool PageState::modeNeedsModel() const {
    return tool_.modeNeedsModel(modeID());
}

bool PageState::canRun() const {
    if (tool_.inputKind().kind != InputKind::Kind::text) return true;
    // Empty text holds back only a live run; a run by button may start with it.
    return !model_.input().isEmpty() || !runsLiveNow();
}

bool PageState::runsWithoutFiles() const {
    return tool_.inputKind().isFiles() && acceptedFiles().empty() &&
           modeTakesNoInput(tool_, modeID());
}

// The order of the checks matters. An active batch also makes busy() true, so "Stop" has to come
// before "Running". Likewise runsWithoutFiles() implies no files, so it is asked before the count
// of 0 or "Run" would never be reached. An empty title is returned when the mode needs a model, or
// when a live tool has nothing to start by hand.
QString PageState::runButtonTitle() const {
    const InputKind kind = tool_.inputKind();
    if (modeNeedsModel()) return {};
    if (runsBatches() && batch_->active()) return QStringLiteral("Stop");
    if (!runsLiveNow() || kind.isFiles()) {
        if (busy()) return QStringLiteral("Running\u2026");
        if (kind.isFiles()) {
            const auto n = acceptedFiles().size();
            if (runsWithoutFiles()) return QStringLiteral("Run");
            if (n == 0) return QStringLiteral("Add files to run");
            if (tool_.previewsResult()) return QStringLiteral("Save ") + plural(n, "file");
            return QStringLiteral("Run on ") + plural(n, "file");
        }
        return QStringLiteral("Run");
    }
    if (kind.kind == InputKind::Kind::none && tool_.generatesAgain())
        return QStringLiteral("Generate new");
    return {};
}

ToolRunner::ChooseVisual PageState::visualChooser() const {
    // Everything the choice needs is copied now; the worker reads no page state.
    results::VisualOutput::Request request;
    request.toolID = tool_.id();
    request.mode = modeID();
    request.params = params();
    for (const auto& p : visibleParams()) request.paramOrder.push_back(p.id);
    const RunInput in = input();
    // Only text input is carried along; for files or no input the chooser gets an empty string.
    return [request = std::move(request),
            text = in.kind == ToolInput::Kind::text ? in.text : QString()](
               const std::string& output) mutable {
        request.output = output;
        request.input = text.toStdString();
        // The request is moved out here, so a chooser is good for one call and each run needs a
        // new one.
        auto visual = std::make_shared<const results::VisualOutput>(
            results::VisualOutput::choose(std::move(request)));
        // Null tells the caller that no visual form is available for this output.
        return visual->available() ? visual : nullptr;
    };
}

}  // namespace quorvant::app
