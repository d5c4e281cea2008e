// The page on which one tool is used: header, settings (modes and option parameters), input
// (text editor, extra panes or files), and the output of the last run with copy, save and a short
// history for generators. Side by side from a width of 1000, stacked below. The page reads and
// writes the tool's input, files, mode and values in the toolbox model, and runs the tool through
// its own ToolRunner. A host builds one page per selected tool and throws it away on a switch.
// The page owns its sections and ties them together; each works from the PageState (the tool,
// the model, the runners, the files and the values worked out from them) and reaches the page
// only through the calls it was given: the settings card, the InputSection (the editor or the
// file zone), the PreviewSection, the OutputCard and the PageActions (run, copy, save, the
// action bar). PageLayout arranges them side by side or stacked.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/toolpage/BatchRunner.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/InputSection.hpp"
#include "app/toolpage/PageActions.hpp"
#include "app/toolpage/PageLayout.hpp"
#include "app/toolpage/PageState.hpp"
#include "app/toolpage/PreviewRunner.hpp"
#include "app/toolpage/PreviewSection.hpp"
#include "app/toolpage/ToolRunner.hpp"
#include "app/toolpage/ToolboxModel.hpp"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvant::design {
class TextEditor;
}

namespace quorvant::app {

class BatchSection;
class SectionCard;
class ParamControl;
class OutputCard;

class ToolPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int historyLimit = PageState::historyLimit;
    static constexpr int launchRunDelayMs = 500;
    static constexpr int copiedMs = PageActions::copiedMs;

    ToolPage(const Tool& tool, ToolboxModel& model, ToolPageOptions options = {},
             QWidget* parent = nullptr);
    ~ToolPage() override;

    const Tool& tool() const { return tool_; }
    ToolboxModel& model() const { return model_; }
    ToolRunner& runner() const { return state_->runner(); }
    BatchRunner& batch() const { return state_->batch(); }
    PreviewRunner& preview() const { return state_->preview(); }
    // Result views built from now on draw their end state at once when set.
    void setReduceMotion(bool reduce) { options_.reduceMotion = reduce; }
    bool reduceMotion() const { return options_.reduceMotion; }

    // ---- values derived from the tool and the model, afresh on every read
    std::string modeID() const { return state_->modeID(); }
    bool showingExample() const { return state_->showingExample(); }
    Params params() const { return state_->params(); }
    std::vector<ToolParameter> visibleParams() const { return state_->visibleParams(); }
    std::vector<ToolParameter> panes() const { return state_->panes(); }
    std::vector<ToolParameter> optionParams() const { return state_->optionParams(); }
    // The files of the model's list the tool opens, in list order; worked out once per list.
    const std::vector<Path>& acceptedFiles() const { return state_->acceptedFiles(); }
    RunInput input() const { return state_->input(); }
    bool hasControls() const { return state_->hasControls(); }
    bool busy() const { return state_->busy(); }
    bool canRun() const { return state_->canRun(); }
    // The chosen mode needs a model that isn't installed: the page says so and offers no run.
    bool modeNeedsModel() const { return state_->modeNeedsModel(); }
    // A file tool whose current mode looks at no input (a list of what is installed) runs
    // without files, as it does on the command line.
    bool runsWithoutFiles() const { return state_->runsWithoutFiles(); }
    // Live, unless the current mode destroys data: such a mode runs only when asked.
    bool runsLiveNow() const { return state_->runsLiveNow(); }

    // ---- run control
    void autoRun(bool debounce);
    void runNow();
    void chooseFiles();
    // Offers files to the list (a drop, the open dialog). Whether each is a folder and its size
    // are read on a worker; the files are taken on the GUI thread when that is known. An offer
    // made while an earlier one is still being read takes the earlier files along.
    void add(std::vector<Path> files, bool multiple);
    // Offered files are still being looked at on the disk.
    bool addingFiles() const;
    // Asks for a new live preview of the first accepted file (preview tools only).
    void refreshPreview();
    // The tool works file by file, so runs go through the batch runner.
    bool runsBatches() const { return state_->runsBatches(); }
    // Files offered to the page that its tool cannot open, by name.
    const std::vector<Path>& skipped() const;

    // ---- layout: side by side from 1000 wide when the tool has controls or is a text tool
    // without panes.
    static bool splitFor(int width, bool hasControls, bool textWithoutPanes) {
        return splitsAt(width, hasControls, textWithoutPanes);
    }
    bool split() const { return state_->split(); }

    // ---- what the sections show, for hosts and tests
    const std::vector<QString>& history() const;
    bool copied() const { return actions_->copied(); }
    std::optional<QString> outputSubtitle() const;
    // A rich view exists for the current text result; the output shows it unless the user
    // chose "Text".
    bool visualAvailable() const;
    bool rawEditorShown() const;
    QString runButtonTitle() const { return state_->runButtonTitle(); }  // empty: no run button
    SectionCard* inputCard() const { return input_->card(); }
    SectionCard* outputCard() const;
    // The live preview's card; null for tools without one or without files.
    SectionCard* previewCard() const { return preview_->card(); }
    std::optional<QString> previewSubtitle() const;
    BatchSection* batchSection() const;
    design::TextEditor* inputEditor() const;
    ParamControl* paramControl(const std::string& id) const;
    // The visible button with this title, anywhere on the page.
    QAbstractButton* button(const QString& title) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void relayout(bool force);
    void buildSettings();
    void buildInput();
    // The files shown changed without a change to the model's list: the input card is built
    // and the page laid out again.
    void rebuildInput();
    void buildOutput();
    void batchChanged();
    void refreshActionBar();
    void installShortcuts();
    void modeMaybeChanged();
    void paramValuesMaybeChanged();
    void filesChanged();
    void inputChanged();
    // A new list clears the shown outcome and the batch: the output is laid out by the page's
    // own rebuild that follows, and the action bar once, not once per runner.
    void resetRuns();

    const Tool& tool_;
    ToolboxModel& model_;
    ToolPageOptions options_;
    Scheduler schedule_;
    std::unique_ptr<PageState> state_;
    std::shared_ptr<bool> alive_;

    bool resettingRuns_ = false;
    bool shown_ = false;
    std::optional<PageArrangement> arrangement_;
    std::string lastMode_;
    std::map<std::string, std::string> lastValues_;
    std::pair<bool, bool> outputKey_{false, true};  // showing the example, input empty

    QVBoxLayout* root_;
    QWidget* body_ = nullptr;
    QWidget* header_ = nullptr;
    SectionCard* settingsCard_ = nullptr;
    QWidget* actionBar_ = nullptr;
    std::vector<ParamControl*> controls_;
    std::unique_ptr<PageActions> actions_;
    std::unique_ptr<InputSection> input_;
    std::unique_ptr<PreviewSection> preview_;
    std::unique_ptr<OutputCard> output_;
};

}  // namespace quorvant::app
