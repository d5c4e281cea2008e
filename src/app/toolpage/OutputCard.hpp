// The tool page's output card: what the last run gave (text, its rich view, an image, files or a
// failure), the hints before a run, the batch's progress and the history of generated results.
// It keeps what outlives a redraw: the one raw editor, the picture of the shown result, the
// batch section, the choice between picture and text, and the history. It reads the run and the
// page's values from the PageState; the run button and the copy, save and reveal buttons in its
// title row are the page's, asked for on each redraw.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/toolpage/PageState.hpp"
#include "app/toolpage/ToolRunner.hpp"

class QVBoxLayout;
class QWidget;

namespace quorvant::design {
class TextEditor;
}

namespace quorvant::app {

class BatchSection;
class SectionCard;

class OutputCard {
  public:
    // The page's own buttons for the title row.
    struct Buttons {
        // The run button, or null when the page offers none.
        std::function<QWidget*()> run;
        // Adds the copy, save or reveal buttons for the shown result to the row.
        std::function<void(QWidget* row)> copy;
    };

    // The card's widgets belong to `page`; `state` and `options` outlive the card.
    OutputCard(PageState& state, QWidget* page, const ToolPageOptions& options, Scheduler schedule,
               Buttons buttons);
    OutputCard(const OutputCard&) = delete;
    OutputCard& operator=(const OutputCard&) = delete;

    SectionCard* card() const { return card_; }
    BatchSection* batchSection() const { return batchSection_; }
    const std::vector<QString>& history() const { return history_; }

    std::optional<QString> subtitle() const;
    // A rich view exists for the current text result; the card shows it unless the user chose
    // "Text".
    bool visualAvailable() const;
    bool rawEditorShown() const;

    // Lays the card out afresh for the page's current state.
    void rebuild();
    // Only the subtitle changed.
    void refreshSubtitle();
    // Keeps a generated text result, newest first, for the tools that show what they made.
    void captureHistory();

  private:
    struct Body {
        QWidget* widget = nullptr;
        bool fills = false;  // takes the card's free height
    };
    void keepReusedParts(const RunState& s);
    void buildTitleRow();
    void addProgress(QWidget* content, bool batchShown, const RunState& s);
    Body resultBody(QWidget* content, const RunState& s);
    Body imageBody(QWidget* content, const RunState& s);
    Body filesBody(QWidget* content, const RunState& s);
    Body visualBody(QWidget* content, const RunState& s);
    Body failureBody(QWidget* content, const RunState& s);
    Body idleBody(QWidget* content, const RunState& s);
    Body exampleFilesBody(QWidget* content, const std::string& files);
    QWidget* historyList(QWidget* content);
    void place(QWidget* content);
    design::TextEditor* rawEditor(QWidget* parent, const QString& placeholder, const QString& text);

    PageState& state_;
    QWidget* page_;
    const ToolPageOptions& options_;
    Scheduler schedule_;
    Buttons buttons_;
    SectionCard* card_ = nullptr;
    bool showRaw_ = false;
    std::vector<QString> history_;
    // The batch's progress and gallery, kept across redraws.
    BatchSection* batchSection_ = nullptr;
    // One editor serves every text result of the page: a large text is replaced in place rather
    // than torn down with a whole widget (and read back out) on the GUI thread.
    design::TextEditor* rawEditor_ = nullptr;
    QString rawShown_;  // the text the raw editor shows
    // The picture of the shown text result, kept across redraws (a copy flash, an edit) so it
    // keeps its scroll position and does not animate again; made anew for each result.
    QWidget* visual_ = nullptr;
    std::shared_ptr<const results::VisualOutput> visualFor_;
};

}  // namespace quorvant::app
