// The tool page's input card: a text tool's editor with its extra panes and the Use example,
// Paste and Clear buttons, or a file tool's zone (the drop target or the rows of its files, and
// the files it cannot open). It keeps what outlives a rebuild: the main editor's text link and
// the file rows with their descriptions and pictures. Asking for files and laying the page out
// again after a change to the shown files go through the page's calls.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/toolpage/PageState.hpp"

class QWidget;

namespace quorvant::design {
class TextEditor;
}

namespace quorvant::app {

class DropTarget;
class FileListModel;
class SectionCard;
class TextInput;

class InputSection {
  public:
    struct Calls {
        // Offers the open dialog's files to the page.
        std::function<void()> chooseFiles;
        // The files shown changed without a change to the model's list: build and lay out again.
        std::function<void()> rebuildShown;
    };

    // The card's widgets belong to `page`; `state` and `options` outlive the section.
    InputSection(PageState& state, QWidget* page, const ToolPageOptions& options, Calls calls);
    ~InputSection();
    InputSection(const InputSection&) = delete;
    InputSection& operator=(const InputSection&) = delete;

    SectionCard* card() const { return card_; }
    // Builds the card afresh for the current mode, input and files; the old card goes.
    void build();
    // The subtitle and the buttons that depend on the text, and the editor's text.
    void refresh();
    std::optional<QString> subtitle() const;
    design::TextEditor* editor() const;

    // Files dragged over the page: the empty target and the add-more row light up.
    void setDropTargeted(bool targeted);
    // The file rows are drawn for the other arrangement than `split`.
    bool rowsDrawnFor(bool split) const;
    // The batch's statuses of the files changed.
    void statusesChanged();

  private:
    QWidget* buildFileZone(QWidget* parent);

    PageState& state_;
    const Tool& tool_;
    ToolboxModel& model_;
    QWidget* page_;
    const ToolPageOptions& options_;
    Calls calls_;
    SectionCard* card_ = nullptr;
    std::unique_ptr<TextInput> text_;
    // The file rows keep their descriptions and pictures across rebuilds of the input.
    FileListModel* acceptedRows_ = nullptr;
    FileListModel* unsupportedRows_ = nullptr;
    std::vector<DropTarget*> dropTargets_;
    bool dropTargeted_ = false;
};

}  // namespace quorvant::app
