// The page on which one tool is used: header, settings (modes and option parameters), input
// (text editor, extra panes or files), and the output of the last run with copy, save and a short
// history for generators. Side by side from a width of 1000, stacked below. The page reads and
// writes the tool's input, files, mode and values in the toolbox model, and runs the tool through
// its own ToolRunner. A host builds one page per selected tool and throws it away on a switch.
// The page's state and handlers are in ToolPage.cpp; what it shows is in ToolPageText (settings
// and the input card), ToolPageFiles (the file zone, live preview, batch), the OutputCard,
// ToolPageActions (run, copy, save) and ToolPageLayout. The input editor's text is kept by a
// TextInput, and what the page knows of its files by a FileList.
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
#include "app/toolpage/PreviewRunner.hpp"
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

class SectionCard;
class ParamControl;
class FileListModel;
class BatchSection;
class DropTarget;
class TextInput;
class FileList;
class OutputCard;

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

class ToolPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int historyLimit = 8;
    static constexpr int launchRunDelayMs = 500;
    static constexpr int copiedMs = 1200;

    ToolPage(const Tool& tool, ToolboxModel& model, ToolPageOptions options = {},
             QWidget* parent = nullptr);
    ~ToolPage() override;

    const Tool& tool() const { return tool_; }
    ToolboxModel& model() const { return model_; }
    ToolRunner& runner() const { return *runner_; }
    BatchRunner& batch() const { return *batch_; }
    PreviewRunner& preview() const { return *preview_; }
    // Result views built from now on draw their end state at once when set.
    void setReduceMotion(bool reduce) { options_.reduceMotion = reduce; }
    bool reduceMotion() const { return options_.reduceMotion; }

    // ---- values derived from the tool and the model, afresh on every read
    std::string modeID() const;
    bool showingExample() const;
    Params params() const;
    std::vector<ToolParameter> visibleParams() const;
    std::vector<ToolParameter> panes() const;
    std::vector<ToolParameter> optionParams() const;
    // The files of the model's list the tool opens, in list order; worked out once per list.
    const std::vector<Path>& acceptedFiles() const;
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
    bool runsBatches() const;
    // Files offered to the page that its tool cannot open, by name.
    const std::vector<Path>& skipped() const;
    // Every file listed as one the tool cannot open: the skipped ones, then the rest of the list.
    std::vector<Path> unsupportedFiles() const;
    bool dropTargeted() const { return dropTargeted_; }

    // ---- layout: side by side from 1000 wide when the tool has controls or is a text tool
    // without panes.
    static bool splitFor(int width, bool hasControls, bool textWithoutPanes);
    bool split() const { return split_; }

    // ---- what the sections show, for hosts and tests
    const std::vector<QString>& history() const;
    bool copied() const { return copied_; }
    std::optional<QString> outputSubtitle() const;
    // A rich view exists for the current text result; the output shows it unless the user
    // chose "Text".
    bool visualAvailable() const;
    bool rawEditorShown() const;
    std::optional<QString> inputSubtitle() const;
    QString runButtonTitle() const;  // empty: no run button
    SectionCard* inputCard() const { return inputCard_; }
    SectionCard* outputCard() const;
    SectionCard* settingsCard() const { return settingsCard_; }
    // The live preview's card; null for tools without one or without files.
    SectionCard* previewCard() const { return previewCard_; }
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
    struct Arrangement {
        bool split = false, row = false, wide = false;
        bool operator==(const Arrangement&) const = default;
    };
    Arrangement arrangementFor(int width) const;
    void relayout(bool force);
    QWidget* buildHeader();
    QWidget* buildActionBar();
    void buildSettings();
    void buildInput();
    void refreshInput();
    void buildOutput();
    void buildPreview();
    void batchChanged();
    void refreshActionBar();
    void setDropTargeted(bool targeted);
    QWidget* buildFileZone(QWidget* parent);
    ToolRunner::ChooseVisual visualChooser() const;
    QWidget* makeRunButton();
    void addCopyButtons(QWidget* trailing);
    void installShortcuts();
    void copyText(const QString& text);
    void copyImage(const std::vector<std::uint8_t>& png);
    void save(const std::vector<std::uint8_t>& png);
    void flashCopied();
    void modeMaybeChanged();
    void paramValuesMaybeChanged();
    void filesChanged();
    void inputChanged();

    const Tool& tool_;
    ToolboxModel& model_;
    ToolPageOptions options_;
    Scheduler schedule_;
    std::unique_ptr<ToolRunner> runner_;
    std::unique_ptr<BatchRunner> batch_;
    std::unique_ptr<PreviewRunner> preview_;
    std::shared_ptr<bool> alive_;

    bool copied_ = false;
    // FileSummary's words for the accepted files, once per list.
    QString acceptedSummary() const;
    // A new list clears the shown outcome and the batch: the output is laid out by the page's
    // own rebuild that follows, and the action bar once, not once per runner.
    void resetRuns();
    bool resettingRuns_ = false;
    bool dropTargeted_ = false;
    bool split_ = false;
    bool shown_ = false;
    std::optional<Arrangement> arrangement_;
    std::string lastMode_;
    std::map<std::string, std::string> lastValues_;
    std::pair<bool, bool> outputKey_{false, true};  // showing the example, input empty

    QVBoxLayout* root_;
    QWidget* body_ = nullptr;
    QWidget* header_ = nullptr;
    SectionCard* settingsCard_ = nullptr;
    SectionCard* inputCard_ = nullptr;
    SectionCard* previewCard_ = nullptr;
    // The file rows keep their descriptions and pictures across rebuilds of the input.
    FileListModel* acceptedRows_ = nullptr;
    FileListModel* unsupportedRows_ = nullptr;
    std::vector<DropTarget*> dropTargets_;
    QWidget* actionBar_ = nullptr;
    std::vector<ParamControl*> controls_;
    std::unique_ptr<OutputCard> output_;
    std::unique_ptr<FileList> files_;
    std::unique_ptr<TextInput> text_;
};

}  // namespace quorvant::app
